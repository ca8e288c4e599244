#!/usr/bin/env bash
# Makes the certificates the supplier emulator's HTTPS mode uses in tests, in the folder given:
#   ca.pem                        test CA that clients are told to trust
#   server.pem / server.key       for 127.0.0.1 and localhost, signed by ca.pem
#   wrong-host.pem / .key         signed by ca.pem but for "wrong-host.invalid" only
#   untrusted-ca.pem              a second CA that no client trusts
#   untrusted-server.pem / .key   for 127.0.0.1 and localhost, signed by untrusted-ca.pem
# Test material only: the keys are not protected.
set -euo pipefail

out="${1:?usage: make-test-ca.sh OUTPUT_DIR}"
mkdir -p "$out"
cd "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

new_key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }

make_ca() {  # name, common name
  new_key "$tmp/$1.key"
  openssl req -x509 -new -key "$tmp/$1.key" -sha256 -days 3650 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$1.pem"
  cp "$tmp/$1.key" "$tmp/$1.ca.key"
}

make_server() {  # name, signing CA name, subjectAltName
  new_key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=quillet test server" -out "$tmp/$1.csr"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
    "$3" > "$tmp/$1.ext"
  openssl x509 -req -in "$tmp/$1.csr" -CA "$2.pem" -CAkey "$tmp/$2.ca.key" -CAcreateserial \
    -CAserial "$tmp/$2.srl" -days 3650 -sha256 -extfile "$tmp/$1.ext" -out "$1.pem" 2>/dev/null
}

make_ca ca "Quillet Test CA"
make_ca untrusted-ca "Quillet Untrusted Test CA"
make_server server ca "IP:127.0.0.1,DNS:localhost"
make_server wrong-host ca "DNS:wrong-host.invalid"
make_server untrusted-server untrusted-ca "IP:127.0.0.1,DNS:localhost"
chmod 600 ./*.key
