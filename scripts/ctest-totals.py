#!/usr/bin/env python3
"""Prints "PASSED FAILED SKIPPED" for a ctest JUnit report (ctest --output-junit FILE).

ctest writes a test it did not run with status "notrun" whether the test skipped itself (its skip
return code, or GoogleTest's skip message) or could not be started at all; only the first is a
skip, the second counts as a failure, as ctest's own summary counts it.
"""
import sys
import xml.etree.ElementTree as ET

SKIPS = ("SKIP_RETURN_CODE=", "SKIP_REGULAR_EXPRESSION_MATCHED", "Disabled")

passed = failed = skipped = 0
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    status = case.get("status")
    if status == "run":
        passed += 1
    elif status == "notrun" or status == "disabled":
        skip = case.find("skipped")
        message = skip.get("message", "") if skip is not None else ""
        if status == "disabled" or message.startswith(SKIPS):
            skipped += 1
        else:
            failed += 1
    else:
        failed += 1
print(passed, failed, skipped)
