# An https peer on 127.0.0.1 for tls_close_wakes (the certificate of
# tls_kept): it prints its port, completes the handshake of every
# connection and then neither writes nor reads. It ends when its standard
# input does.
import select
import socket
import ssl
import sys
import threading


def main():
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_3
    ctx.load_cert_chain("tls_kept_cert.pem", "tls_kept_key.pem")
    lsn = socket.socket()
    lsn.bind(("127.0.0.1", 0))
    lsn.listen(8)
    print(lsn.getsockname()[1], flush=True)
    held = []

    def accept():
        while True:
            c, _ = lsn.accept()
            c.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            try:
                held.append(ctx.wrap_socket(c, server_side=True))
            except (OSError, ssl.SSLError):
                c.close()

    threading.Thread(target=accept, daemon=True).start()
    while select.select([sys.stdin], [], [], 60)[0]:
        if not sys.stdin.readline():
            break


main()
