#!/usr/bin/env bash
# The packages signed as a release maker signs them, with a throw-away certificate authority and
# code-signing certificate made here (its key behind a passphrase in a file, as a real one would
# be) and removed afterwards: the program, the setup program, the uninstaller it installs and the
# Windows Installer package each verify against that authority, the same signed packages come out
# of a second run, and one flipped byte, or an authority nobody trusts, fails the verification;
# and a package signed with the key on a (software) token verifies too.
#   signing_test.sh       (run by ctest inside scripts/wine-env.sh)
# Needs HOSTLENS_EXE, HOSTLENS_ICON, HOSTLENS_ARCH, HOSTLENS_VERSION, HOSTLENS_WINE32,
# HOSTLENS_ARTIFACTS and WINEPREFIX. Exit 77: skipped (no osslsigncode or openssl).
set -euo pipefail
: "${HOSTLENS_EXE:?}" "${HOSTLENS_ICON:?}" "${HOSTLENS_ARCH:?}" "${HOSTLENS_VERSION:?}"
: "${HOSTLENS_WINE32:?}" "${HOSTLENS_ARTIFACTS:?}" "${WINEPREFIX:?}"
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
for tool in osslsigncode openssl; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
mkdir -p "$HOSTLENS_ARTIFACTS"
log=$HOSTLENS_ARTIFACTS/wine-signing.log
: >"$log"
note() { echo "$*" | tee -a "$log"; }
fail() {
    note "FAIL: $*"
    exit 1
}

scratch=$(mktemp -d)
# shellcheck source=../../scripts/wine-prefix-copy.sh
. "$top/scripts/wine-prefix-copy.sh"
wine_prefix_copy "$WINEPREFIX" "$scratch"
export WINEPREFIX=$scratch/prefix
pki=$scratch/pki
mkdir "$pki"

# The authority and the signer's certificate, valid for a day from now.
cat >"$pki/openssl.cnf" <<'EOF'
[req]
distinguished_name = name
prompt = no
[name]
CN = Hostlens throw-away test CA
[authority]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EOF
openssl rand -hex 16 >"$pki/passphrase"
{
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/ca.key" -out "$pki/ca.pem" -days 1 \
        -config "$pki/openssl.cnf" -extensions authority
    openssl req -newkey rsa:2048 -keyout "$pki/signer.key" -passout "file:$pki/passphrase" \
        -out "$pki/signer.csr" -subj "/CN=Hostlens throw-away test signer"
    openssl x509 -req -in "$pki/signer.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" \
        -CAcreateserial -out "$pki/signer.pem" -days 1 -extfile "$pki/openssl.cnf" -extensions signer
} >>"$log" 2>&1 || fail "openssl could not make the test certificates"

export HOSTLENS_SIGN_CERT=$pki/signer.pem HOSTLENS_SIGN_KEY=$pki/signer.key
export HOSTLENS_SIGN_PASS_FILE=$pki/passphrase SOURCE_DATE_EPOCH=$(date +%s)
unset HOSTLENS_SIGN_PKCS11_MODULE HOSTLENS_SIGN_TIMESTAMP_URL
package() { # folder
    "$top/scripts/windows-package.sh" --exe "$HOSTLENS_EXE" --icon "$HOSTLENS_ICON" \
        --arch "$HOSTLENS_ARCH" --version "$HOSTLENS_VERSION" --out "$1" >>"$log" 2>&1 ||
        fail "the packages could not be made signed"
}
package "$scratch/signed"
base=$scratch/signed/hostlens-$HOSTLENS_VERSION-$HOSTLENS_ARCH
unzip -p "$base.zip" hostlens.exe >"$scratch/hostlens.exe"

verifies() { # file [authority]
    osslsigncode verify -CAfile "${2:-$pki/ca.pem}" -in "$1" >>"$log" 2>&1
}
files=("$scratch/hostlens.exe" "$base-setup.exe" "$base.msi")
for file in "${files[@]}"; do
    verifies "$file" || fail "$(basename "$file") does not verify against the test authority"
done

# The uninstaller the setup program puts on the machine is signed too, and so is the program.
env -u DISPLAY "$HOSTLENS_WINE32" "$base-setup.exe" /S >>"$log" 2>&1 </dev/null ||
    fail "the signed setup program did not install"
wineserver -k >/dev/null 2>&1 || true
installed=$(find "$WINEPREFIX/drive_c" -path '*/Hostlens/uninstall.exe' | head -n 1)
[ -n "$installed" ] || fail "no uninstaller installed"
verifies "$installed" || fail "the installed uninstaller does not verify"
verifies "$(dirname "$installed")/hostlens.exe" || fail "the installed program does not verify"

# Without a time-stamping service the signing time is fixed, so the signed packages are
# reproducible too.
package "$scratch/again"
for suffix in .zip -setup.exe .msi; do
    cmp -s "$base$suffix" "$scratch/again/hostlens-$HOSTLENS_VERSION-$HOSTLENS_ARCH$suffix" ||
        fail "a second signed hostlens-$HOSTLENS_VERSION-$HOSTLENS_ARCH$suffix differs from the first"
done

# An authority nobody trusts, and any change to a signed file, fail.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/other.key" -out "$pki/other.pem" -days 1 \
    -config "$pki/openssl.cnf" -extensions authority >>"$log" 2>&1
for file in "${files[@]}"; do
    ! verifies "$file" "$pki/other.pem" || fail "$(basename "$file") verifies against another authority"
    changed=$scratch/changed-$(basename "$file")
    cp "$file" "$changed"
    at=$(($(stat -c %s "$changed") / 2))
    byte=$(od -An -tu1 -j "$at" -N 1 "$changed" | tr -d ' ')
    printf "\\$(printf %03o $((byte ^ 0xff)))" | dd of="$changed" bs=1 seek="$at" conv=notrunc status=none
    cmp -s "$file" "$changed" && fail "no byte of $(basename "$file") was flipped"
    ! verifies "$changed" || fail "$(basename "$file") still verifies with byte $at flipped"
done
note "ok: signed, verified, reproducible, and refused when changed or not vouched for"

# The key on a token instead (a software one here), as a release's key must be kept: the signer
# names it by its PKCS#11 URI, and the token's PIN comes from a file.
module=/usr/lib/softhsm/libsofthsm2.so
if command -v softhsm2-util >/dev/null && [ -f "$module" ]; then
    mkdir "$pki/tokens"
    printf 'directories.tokendir = %s\nobjectstore.backend = file\n' "$pki/tokens" >"$pki/softhsm2.conf"
    export SOFTHSM2_CONF=$pki/softhsm2.conf
    openssl rand -hex 8 >"$pki/pin"
    {
        softhsm2-util --init-token --free --label hostlens-test --pin "$(cat "$pki/pin")" \
            --so-pin "$(openssl rand -hex 8)"
        openssl pkcs8 -topk8 -nocrypt -in "$pki/signer.key" -passin "file:$pki/passphrase" \
            -out "$pki/token.key"
        softhsm2-util --import "$pki/token.key" --token hostlens-test --label signer --id 01 \
            --pin "$(cat "$pki/pin")"
    } >>"$log" 2>&1 || fail "the test token could not be made"
    rm -f "$pki/token.key"
    cp "$scratch/again/hostlens-$HOSTLENS_VERSION-$HOSTLENS_ARCH.msi" "$scratch/token.msi"
    HOSTLENS_SIGN_PKCS11_MODULE=$module HOSTLENS_SIGN_KEY="pkcs11:token=hostlens-test;object=signer;type=private" \
        HOSTLENS_SIGN_PASS_FILE=$pki/pin "$top/scripts/sign-windows.sh" "$scratch/token.msi" >>"$log" 2>&1 ||
        fail "no signature with the key on a token"
    verifies "$scratch/token.msi" || fail "the package signed with the token's key does not verify"
    note "ok: signed with a key on a token"
else
    note "(no software token here: the signature with a key on a token is not tried)"
fi
