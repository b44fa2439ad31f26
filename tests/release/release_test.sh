#!/usr/bin/env bash
# Checks script/release on the commit checked out (uncommitted changes are no part of a release):
#   tests/release/release_test.sh [JOBS]
# - two builds of the commit in different folders give the same bytes before signing, with no time
#   stamp in the PE header and neither folder's path inside;
# - the build signed with a throw-away certificate (made here by openssl) verifies with osslsigncode
#   against the throw-away CA, and not against another CA; its SHA-256 files match;
# - script/release refuses a tree with changes and signing material inside the repository.
# Copy A is kept in build/release-test/ and its build folder reused from run to run; copy B is made
# afresh in a temporary folder of another name and depth, and built at the same time.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
jobs=${1:-$(nproc)}
half=$((jobs > 1 ? jobs / 2 : 1))
commit=$(git -C "$repo" rev-parse HEAD)
# The P-256 base point, as a stand-in for the maker's update public key.
key=6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C2964FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5

tmp=$(mktemp -d "${TMPDIR:-/tmp}/brantelo-release-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
a="$repo/build/release-test/brantelo"
b="$tmp/another/place/src"

failures=0
fail() { echo "release test: $*"; failures=$((failures + 1)); }

# checkout DIR: DIR holds the commit, clean, with the repository's npm packages.
checkout() {
  local dir=$1
  [ -d "$dir/.git" ] || git clone -q --no-checkout "$repo" "$dir"
  git -C "$dir" fetch -q "$repo" HEAD
  [ "$(git -C "$dir" rev-parse FETCH_HEAD)" = "$commit" ] || { echo "fetched another commit than $commit"; exit 1; }
  git -C "$dir" checkout -q --detach --force "$commit"
  git -C "$dir" clean -qfd
  ln -sfn "$repo/node_modules" "$dir/node_modules"
  grep -qx /node_modules "$dir/.git/info/exclude" || echo /node_modules >>"$dir/.git/info/exclude"
}
checkout "$a"
checkout "$b"

# The throw-away signing material, outside both trees.
(
  cd "$tmp"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Brantelo throw-away test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
  openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Brantelo throw-away signer"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
  openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem -days 2 -extfile signer.ext
  printf 'a throw-away password\n' >password.txt
  openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 -passout file:password.txt
  openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 -subj "/CN=Another CA"
) >"$tmp/openssl.log" 2>&1 || { cat "$tmp/openssl.log"; exit 1; }

# Both builds at once, each with half the cores.
(cd "$a" && script/release --update-key "$key" --jobs "$half" \
  --cert "$tmp/signer.p12" --password-file "$tmp/password.txt" --ca-file "$tmp/ca.pem") >"$tmp/a.log" 2>&1 &
pid_a=$!
(cd "$b" && script/release --update-key "$key" --jobs "$half") >"$tmp/b.log" 2>&1 &
pid_b=$!
status_a=0 status_b=0
wait "$pid_a" || status_a=$?
wait "$pid_b" || status_b=$?
if ((status_a || status_b)); then
  ((status_a == 0)) || { echo "--- script/release, signed, in $a:"; tail -40 "$tmp/a.log"; }
  ((status_b == 0)) || { echo "--- script/release in $b:"; tail -40 "$tmp/b.log"; }
  echo "release test: script/release failed"
  exit 1
fi

unsigned_a="$a/build/release/unsigned/Brantelo.exe"
signed_a="$a/build/release/Brantelo.exe"
unsigned_b="$b/build/release/Brantelo.exe"
[[ -f $unsigned_a && -f $signed_a && -f $unsigned_b ]] || { echo "release test: a program is missing"; exit 1; }

cmp -s "$unsigned_a" "$unsigned_b" || fail "the two builds differ before signing ($(cmp "$unsigned_a" "$unsigned_b" | head -1))"
# The PE header's TimeDateStamp: 4 bytes, 8 bytes after the "PE\0\0" signature at e_lfanew.
pe_at=$(od -An -tu4 -j60 -N4 "$unsigned_b" | tr -d ' ')
stamp=$(od -An -tu4 -j$((pe_at + 8)) -N4 "$unsigned_b" | tr -d ' ')
[ "$stamp" = 0 ] || fail "the PE header carries a time stamp ($stamp)"
for folder in "$a" "$b" "$repo"; do
  if grep -qaF "$folder" "$unsigned_b"; then fail "the program names the build folder $folder"; fi
done

(cd "$a/build/release" && sha256sum --quiet -c Brantelo.exe.sha256) || fail "the signed program's SHA-256 file does not match"
(cd "$a/build/release/unsigned" && sha256sum --quiet -c Brantelo.exe.sha256) || fail "the unsigned program's SHA-256 file does not match"
(cd "$b/build/release" && sha256sum --quiet -c Brantelo.exe.sha256) || fail "the SHA-256 file of the build without signature does not match"
[ ! -e "$b/build/release/unsigned" ] || fail "a build without certificate has an unsigned copy beside it"

if ! osslsigncode verify -in "$signed_a" -CAfile "$tmp/ca.pem" >"$tmp/verify.log" 2>&1 ||
  ! grep -q "Signature verification: ok" "$tmp/verify.log"; then
  cat "$tmp/verify.log"
  fail "the signed program does not verify against the throw-away CA"
fi
if osslsigncode verify -in "$signed_a" -CAfile "$tmp/other.pem" >/dev/null 2>&1; then
  fail "the signed program verifies against a CA that did not sign it"
fi
if osslsigncode verify -in "$unsigned_b" -CAfile "$tmp/ca.pem" >/dev/null 2>&1; then
  fail "the unsigned program passes as signed"
fi

# Refusals, before anything is built: changes in the tree, signing material inside the repository.
echo change >"$a/uncommitted.txt"
if (cd "$a" && script/release --update-key "$key") >"$tmp/dirty.log" 2>&1 ||
  ! grep -q "changes that are not committed" "$tmp/dirty.log"; then
  fail "script/release did not refuse a tree with changes"
fi
rm -f "$a/uncommitted.txt"
cp "$tmp/signer.p12" "$a/build/signer.p12"
if (cd "$a" && script/release --update-key "$key" --cert build/signer.p12 --password-file "$tmp/password.txt") \
  >"$tmp/inside.log" 2>&1 || ! grep -q "inside the repository" "$tmp/inside.log"; then
  fail "script/release took a certificate from inside the repository"
fi
rm -f "$a/build/signer.p12"

if ((failures)); then exit 1; fi
echo "release test: two builds of $commit agree ($(cut -d' ' -f1 "$a/build/release/unsigned/Brantelo.exe.sha256")); the signed program verifies"
