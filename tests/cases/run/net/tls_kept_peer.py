# An https server on 127.0.0.1 for tls_kept (its certificate, for
# localhost and 127.0.0.1, is the case's trusted root): it prints its port,
# numbers its connections and answers "connection/request on it"; /bye does
# the same, then closes the connection after its answer (a close_notify,
# with no "Connection: close" said). It ends when its standard input does.
import http.server
import select
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        with self.server.lock:
            self.server.conns += 1
            self.conn_id = self.server.conns
        self.served = 0

    def do_GET(self):
        self.served += 1
        body = ("%d/%d" % (self.conn_id, self.served)).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        if self.path == "/bye":
            self.close_connection = True

    def log_message(self, *args):
        pass


def main():
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_3
    ctx.load_cert_chain("tls_kept_cert.pem", "tls_kept_key.pem")
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    srv.daemon_threads = True
    srv.lock = threading.Lock()
    srv.conns = 0
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    print(srv.server_address[1], flush=True)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    while select.select([sys.stdin], [], [], 60)[0]:
        if not sys.stdin.readline():
            break


main()
