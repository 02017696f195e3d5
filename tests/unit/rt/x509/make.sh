#!/bin/bash
# How the fixtures of x509_test.cpp were made, once, in an empty folder;
# the tests read the DER files and signatures it leaves and need no openssl.
# Only the .der files, msg and sig_* are kept.
set -e
D=36500
# keys
openssl genrsa -out root.key 2048 2>/dev/null
openssl ecparam -name prime256v1 -genkey -noout -out inter.key
openssl ecparam -name secp384r1 -genkey -noout -out root384.key
openssl ecparam -name prime256v1 -genkey -noout -out leaf.key
openssl genrsa -out leafrsa.key 2048 2>/dev/null
openssl genrsa -out leaf4096.key 4096 2>/dev/null
openssl genrsa -out interrsa.key 2048 2>/dev/null
openssl genrsa -out inter1024.key 1024 2>/dev/null
openssl ecparam -name prime256v1 -genkey -noout -out other.key
openssl genpkey -algorithm ed25519 -out rooted.key
openssl genpkey -algorithm ed25519 -out leafed.key

cat > ext.cnf <<'X'
[root]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
[inter]
basicConstraints=critical,CA:TRUE,pathlen:0
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[inter2]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[notca]
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyCertSign
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
[leaf]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:example.com,DNS:www.example.com
authorityKeyIdentifier=keyid
[wild]
extendedKeyUsage=serverAuth,clientAuth
subjectAltName=DNS:*.example.net
[ip]
subjectAltName=IP:127.0.0.1,DNS:localhost.test
[wrong]
subjectAltName=DNS:example.org
[client]
extendedKeyUsage=clientAuth
subjectAltName=DNS:example.com
[crit]
subjectAltName=DNS:example.com
1.2.3.4=critical,DER:0500
[plain]
subjectAltName=DNS:example.com
X
# root RSA
openssl req -new -x509 -key root.key -sha256 -days $D -subj "/O=Zyl Test/CN=Zyl Test Root" -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) -out root.pem
# root P-384
openssl req -new -x509 -key root384.key -sha384 -days $D -subj "/CN=Zyl Test Root 384" -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) -out root384.pem
openssl req -new -x509 -key rooted.key -days $D -subj "/CN=Zyl Test Root Ed25519" -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) -out rooted.pem
# other root (not trusted by tests that use only it)
openssl req -new -x509 -key other.key -sha256 -days $D -subj "/CN=Zyl Other Root" -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) -out other.pem

sign() { # csrkey subj ext issuercert issuerkey out digest
  openssl req -new -key $1 -subj "$2" -out t.csr
  openssl x509 -req -in t.csr -CA $4 -CAkey $5 -CAcreateserial -days $D -$7 -extfile ext.cnf -extensions $3 -out $6 2>/dev/null
}
sign inter.key "/CN=Zyl Test Intermediate" inter root.pem root.key inter.pem sha384
sign inter.key "/CN=Zyl Test Intermediate 2" inter2 inter.pem inter.key inter2.pem sha256
sign leaf.key "/CN=deep.example.com" plain inter2.pem inter.key deep.pem sha256
openssl ecparam -name prime256v1 -genkey -noout -out notca.key
sign notca.key "/CN=Zyl Not A CA" notca root.pem root.key notca.pem sha256
sign leaf.key "/CN=example.com" plain notca.pem notca.key undernotca.pem sha256
sign leaf.key "/CN=example.com" leaf inter.pem inter.key leaf.pem sha256
sign interrsa.key "/CN=Zyl Test RSA Intermediate" inter root.pem root.key interrsa.pem sha256
sign leafrsa.key "/CN=example.com" leaf interrsa.pem interrsa.key leafrsa.pem sha256
sign leaf.key "/CN=example.com" plain inter.pem inter.key sha1leaf.pem sha1
sign inter1024.key "/CN=Zyl Test RSA-1024 Intermediate" inter root.pem root.key inter1024.pem sha256
sign leaf.key "/CN=example.com" plain inter1024.pem inter1024.key leaf1024.pem sha256
sign leafrsa.key "/CN=wild" wild inter.pem inter.key wild.pem sha256
sign leaf.key "/CN=ip" ip inter.pem inter.key ip.pem sha256
sign leaf.key "/CN=example.org" wrong inter.pem inter.key wrong.pem sha256
sign leaf.key "/CN=example.com" client inter.pem inter.key client.pem sha256
sign leaf.key "/CN=example.com" crit inter.pem inter.key crit.pem sha256
sign leaf4096.key "/CN=example.com" plain root384.pem root384.key leaf384.pem sha384
sign leafrsa.key "/CN=example.com" plain root.pem root.key leaf512.pem sha512
openssl req -new -key leafed.key -subj "/CN=example.com" -out t.csr
openssl x509 -req -in t.csr -CA rooted.pem -CAkey rooted.key -CAcreateserial -days $D -extfile ext.cnf -extensions plain -out leafed.pem 2>/dev/null
# expired: through openssl ca for fixed dates
mkdir -p ca && touch ca/index.txt && echo 1000 > ca/serial
cat > ca.cnf <<'X'
[ca]
default_ca=c
[c]
dir=./ca
database=./ca/index.txt
new_certs_dir=./ca
serial=./ca/serial
default_md=sha256
policy=p
unique_subject=no
copy_extensions=none
[p]
commonName=supplied
[e]
subjectAltName=DNS:example.com
X
openssl req -new -key leaf.key -subj "/CN=example.com" -out t.csr
openssl ca -batch -config ca.cnf -cert inter.pem -keyfile inter.key -in t.csr -startdate 20200101000000Z -enddate 20250102000000Z -extensions e -extfile ca.cnf -out expired.pem 2>/dev/null
openssl ca -batch -config ca.cnf -cert inter.pem -keyfile inter.key -in t.csr -startdate 21100101000000Z -enddate 21200101000000Z -extensions e -extfile ca.cnf -out future.pem 2>/dev/null
for f in *.pem; do openssl x509 -in $f -outform DER -out ${f%.pem}.der; done
# CertificateVerify signatures over one message.
printf '%*s' 64 '' > msg
printf 'TLS 1.3, server CertificateVerify\0' >> msg
head -c 32 /dev/urandom >> msg
openssl dgst -sha256 -sign leaf.key -out sig_p256 msg
openssl dgst -sha384 -sign root384.key -out sig_p384 msg
openssl dgst -sha256 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32 -sign leafrsa.key -out sig_pss256 msg
openssl dgst -sha384 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:48 -sign leaf4096.key -out sig_pss384 msg
openssl dgst -sha512 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:64 -sign leaf4096.key -out sig_pss512 msg
openssl pkeyutl -sign -rawin -inkey leafed.key -in msg -out sig_ed25519
