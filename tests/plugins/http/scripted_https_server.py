#!/usr/bin/env python3
"""An HTTPS server for the network tests: answers each path with a scripted response.

Usage: scripted_https_server.py --cert C --key K --routes R --log L [--handshake-delay S] [--plain]
                                [--newest-tls TLSv1|TLSv1_1|TLSv1_2|TLSv1_3] [--port N]
       scripted_https_server.py --stalled-proxy --log L

Binds 127.0.0.1 on a free port (or on --port) and prints "port N" once it listens. The routes file is a JSON object that
maps a path to a response (with --plain the same, over http without TLS; with --newest-tls, over TLS of that
version or any older one the process's OpenSSL policy allows):
  status           status code (default 200)
  headers          list of [name, value] pairs, written as given (Content-Length is added unless present)
  body             text of the body, sent as UTF-8; or
  body_hex         the body's bytes in hex; or
  body_parts       list of [text, count]: each text repeated count times, in order
  redirect_chain   N: answers 301 to the same path with N-1, until 0 gives "redirect_target"
  header_delay     seconds to wait after the request before the status line
  interim          list of [status, headers]: interim (1xx) responses sent first, in order
  interim_gap      seconds to wait before each interim response
  interim_forever  true: the interim responses repeat without end, and the response never comes
  header_gap       seconds to wait between header lines
  body_pieces      send the body in this many pieces ...
  piece_gap        ... this many seconds apart
  stall_after      send this many body bytes, then send nothing more
Each request is appended to the log as one JSON line: method, path, headers, the client's port.

With --stalled-proxy it is an HTTP proxy that lets every CONNECT through and then says nothing, so the
client's TLS handshake never gets an answer; the log gets one JSON line as each connection opens
({"opened": port}) and closes ({"closed": port}).
"""

import argparse
import http.server
import json
import socketserver
import ssl
import sys
import threading
import time

REASONS = {100: "Continue", 102: "Processing", 103: "Early Hints", 200: "OK", 301: "Moved Permanently",
           302: "Found", 404: "Not Found", 500: "Internal Server Error"}


def append_log(server, entry):
    with server.log_lock:
        with open(server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive unless the client asks to close

    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server
        append_log(server, {"method": self.command, "path": self.path,
                            "headers": [[k, v] for k, v in self.headers.items()],
                            "client_port": self.client_address[1]})
        path, _, _ = self.path.partition("?")
        route = server.routes.get(path)
        if route is None:
            route = self.redirect_route(path) or {"status": 404, "headers": [["Content-Type", "text/plain"]],
                                                    "body": "no such route"}
        try:
            self.answer(route)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True

    def redirect_route(self, path):
        # "/<name>/<n>" where "/<name>" has a redirect_chain: n hops left before the target.
        base, _, hops = path.rpartition("/")
        chain = self.server.routes.get(base, {})
        if "redirect_chain" not in chain or not hops.isdigit():
            return None
        hops = int(hops)
        if hops == 0:
            return self.server.routes[chain["redirect_target"]]
        return {"status": 301, "headers": [["Location", "%s/%d" % (base, hops - 1)]], "body": ""}

    def send_head(self, status, headers):
        head = "HTTP/1.1 %d %s\r\n" % (status, REASONS.get(status, "Status"))
        head += "".join("%s: %s\r\n" % (name, value) for name, value in headers) + "\r\n"
        self.wfile.write(head.encode("latin-1"))
        self.wfile.flush()

    def answer(self, route):
        if "redirect_chain" in route:
            location = "%s/%d" % (self.path, route["redirect_chain"] - 1)
            route = {"status": 301, "headers": [["Location", location]], "body": ""}
        if "body_hex" in route:
            body = bytes.fromhex(route["body_hex"])
        elif "body_parts" in route:
            body = b"".join(text.encode("utf-8") * count for text, count in route["body_parts"])
        else:
            body = route.get("body", "").encode("utf-8")
        headers = list(route.get("headers", []))
        if not any(name.lower() == "content-length" for name, _ in headers):
            headers.append(["Content-Length", str(len(body))])

        time.sleep(route.get("header_delay", 0))
        while True:
            for interim_status, interim_headers in route.get("interim", []):
                time.sleep(route.get("interim_gap", 0))
                self.send_head(interim_status, interim_headers)
            if not route.get("interim_forever"):
                break

        status = route.get("status", 200)
        lines = ["HTTP/1.1 %d %s\r\n" % (status, REASONS.get(status, "Status"))]
        lines += ["%s: %s\r\n" % (name, value) for name, value in headers]
        lines.append("\r\n")
        for line in lines:
            self.wfile.write(line.encode("latin-1"))
            if route.get("header_gap"):
                self.wfile.flush()
                time.sleep(route["header_gap"])
        self.wfile.flush()

        if "stall_after" in route:
            self.wfile.write(body[:route["stall_after"]])
            self.wfile.flush()
            time.sleep(3600)  # the client gives up first; the process ends with the test
            return
        pieces = max(1, route.get("body_pieces", 1))
        size = -(-len(body) // pieces) if body else 0
        for start in range(0, len(body), size or 1):
            if start and route.get("piece_gap"):
                time.sleep(route["piece_gap"])
            self.wfile.write(body[start:start + size])
            self.wfile.flush()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, args):
        super().__init__(("127.0.0.1", args.port), Handler)
        with open(args.routes, encoding="utf-8") as routes:
            self.routes = json.load(routes)
        self.log_path = args.log
        self.log_lock = threading.Lock()
        self.handshake_delay = args.handshake_delay
        self.tls = None
        if not args.plain:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(args.cert, args.key)
            if args.newest_tls:
                self.tls.minimum_version = ssl.TLSVersion.MINIMUM_SUPPORTED
                self.tls.maximum_version = getattr(ssl.TLSVersion, args.newest_tls)
                self.tls.set_ciphers("DEFAULT:@SECLEVEL=0")

    def finish_request(self, request, client_address):
        # The handshake runs in the connection's own thread, so a slow or refused one holds up nobody else.
        time.sleep(self.handshake_delay)
        if self.tls is None:
            super().finish_request(request, client_address)
            return
        try:
            request = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


class StalledProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        port = self.client_address[1]
        append_log(self.server, {"opened": port})
        try:
            head = b""
            while b"\r\n\r\n" not in head:
                data = self.request.recv(4096)
                if not data:
                    return
                head += data
            self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            while self.request.recv(4096):
                pass  # the client's handshake goes unanswered until it gives up
        except OSError:
            pass
        finally:
            append_log(self.server, {"closed": port})


class StalledProxy(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    request_queue_size = 128

    def __init__(self, args):
        super().__init__(("127.0.0.1", 0), StalledProxyHandler)
        self.log_path = args.log
        self.log_lock = threading.Lock()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--routes")
    parser.add_argument("--log", required=True)
    parser.add_argument("--handshake-delay", type=float, default=0)
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--newest-tls")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--stalled-proxy", action="store_true")
    args = parser.parse_args()
    server = StalledProxy(args) if args.stalled_proxy else Server(args)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
