// A program that dies of an unhandled access violation, as a faulty program under test would.
#include <windows.h>

int main()
{
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 0;
}
