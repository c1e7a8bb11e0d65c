#!/usr/bin/env bash
# Signs Windows programs and packages in place (Authenticode, SHA-256, with osslsigncode), with
# the certificate and key the release maker names; the script stores nothing and writes no
# secret anywhere:
#   scripts/sign-windows.sh FILE...
# Settings, from the environment (the Windows build passes on its CMake settings of the same
# names):
#   HOSTLENS_SIGN_CERT            the certificate with its chain (PEM or DER), or on a token its
#                                 PKCS#11 URI (pkcs11:...)
#   HOSTLENS_SIGN_KEY             the private key's file, or on a token its PKCS#11 URI
#   HOSTLENS_SIGN_PKCS11_MODULE   the token's PKCS#11 module: the certificate and key are then the
#                                 token's (a code-signing key kept on hardware)
#   HOSTLENS_SIGN_PASS_FILE       a file holding the key's passphrase or the token's PIN, which
#                                 osslsigncode reads itself (never on a command line)
#   HOSTLENS_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamping service (optional)
#   SOURCE_DATE_EPOCH             without a time-stamping service, the signing time written, so
#                                 that the same file and key give the same bytes
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 FILE..." >&2; exit 2; }
: "${HOSTLENS_SIGN_CERT:?sign-windows.sh: HOSTLENS_SIGN_CERT names no certificate}"
: "${HOSTLENS_SIGN_KEY:?sign-windows.sh: HOSTLENS_SIGN_KEY names no key}"

options=(-h sha256 -n Hostlens)
if [ -n "${HOSTLENS_SIGN_PKCS11_MODULE:-}" ]; then
    options+=(-pkcs11module "$HOSTLENS_SIGN_PKCS11_MODULE" -key "$HOSTLENS_SIGN_KEY")
fi
case $HOSTLENS_SIGN_CERT in
pkcs11:*) options+=(-pkcs11cert "$HOSTLENS_SIGN_CERT") ;; # the certificate on the token
*) options+=(-certs "$HOSTLENS_SIGN_CERT") ;;
esac
[ -n "${HOSTLENS_SIGN_PKCS11_MODULE:-}" ] || options+=(-key "$HOSTLENS_SIGN_KEY")
if [ -n "${HOSTLENS_SIGN_PASS_FILE:-}" ]; then
    options+=(-readpass "$HOSTLENS_SIGN_PASS_FILE")
fi
if [ -n "${HOSTLENS_SIGN_TIMESTAMP_URL:-}" ]; then
    options+=(-ts "$HOSTLENS_SIGN_TIMESTAMP_URL")
elif [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    options+=(-time "$SOURCE_DATE_EPOCH")
fi

for file in "$@"; do
    signed=$(mktemp "$file.signed.XXXXXX")
    rm -f "$signed" # osslsigncode writes a new file
    if ! osslsigncode sign "${options[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
        cat "$signed.log" >&2
        rm -f "$signed" "$signed.log"
        echo "sign-windows.sh: could not sign $file" >&2
        exit 1
    fi
    rm -f "$signed.log"
    chmod --reference="$file" "$signed"
    mv "$signed" "$file"
done
