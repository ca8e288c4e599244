#!/usr/bin/env python3
"""A chat webhook for tests: an HTTPS server on 127.0.0.1 (port 0, printed on stdout) that answers
every POST with the status it was given and records each request as one JSON line. Serves at most
--max requests, then ends; never listens anywhere but loopback."""
import argparse
import http.server
import json
import ssl
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--status", type=int, default=204)
    parser.add_argument("--max", type=int, default=50)
    options = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            entry = {"path": self.path, "content_type": self.headers.get("Content-Type", ""),
                     "body": body.decode("utf-8", "replace")}
            with open(options.record, "a", encoding="utf-8") as record:
                record.write(json.dumps(entry) + "\n")
            self.send_response(options.status)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    for _ in range(options.max):
        server.handle_request()


if __name__ == "__main__":
    sys.exit(main())
