#!/usr/bin/python3
"""The fake tablet's USB web interface (started by scripts/fake-tablet).

GET / answers with the status held in STATE/web-answer (STATE/web-answer-second at the second
address); "off" closes the connection without an answer. POST /upload takes a multipart form
with one file part named "file", answers with STATE/upload-answer and, on 200 or 201, keeps the
file as STATE/uploads/N-FILENAME. Every request is logged in STATE/web-requests.log.
"""

import argparse
import email.parser
import email.policy
import itertools
import os
import socket
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ANSWERS = {"200", "201", "404", "500", "off"}


def read_answer(path, fallback):
    try:
        with open(path, encoding="ascii") as handle:
            value = handle.read().strip()
    except OSError:
        return fallback
    return value if value in ANSWERS else fallback


def make_handler(state, address, answer_file):
    counter = itertools.count(1)
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *args):  # noqa: A002 - silence the default log
            pass

        def _record(self, line):
            with lock, open(os.path.join(state, "web-requests.log"), "a", encoding="utf-8") as log:
                log.write(f"{address} {line}\n")

        def _drop(self):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

        def _answer(self, status, text):
            body = text.encode()
            self.send_response(int(status))
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):  # noqa: N802 - http.server's naming
            self._record(f"GET {self.path}")
            answer = read_answer(os.path.join(state, answer_file), "off")
            if answer == "off":
                self._drop()
                return
            self._answer(answer, "<html><body>reMarkable USB web interface</body></html>")

        def do_POST(self):  # noqa: N802
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            if read_answer(os.path.join(state, answer_file), "off") == "off":
                self._record(f"POST {self.path}")
                self._drop()
                return
            parts = self._parts(body)
            details = " ".join(f"{name}={filename}|{ctype}|{len(data)}"
                               for name, filename, ctype, data in parts)
            self._record(f"POST {self.path} {details}".rstrip())
            answer = read_answer(os.path.join(state, "upload-answer"), "200")
            if self.path != "/upload" or answer == "off":
                self._answer("404", "not found")
                return
            if answer in ("200", "201"):
                for name, filename, _ctype, data in parts:
                    if name == "file":
                        number = next(counter)
                        target = os.path.join(state, "uploads",
                                              f"{number}-{os.path.basename(filename or 'file')}")
                        with open(target, "wb") as handle:
                            handle.write(data)
            self._answer(answer, "{}")

        def _parts(self, body):
            header = f"Content-Type: {self.headers.get('Content-Type', '')}\r\n\r\n".encode()
            message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(header + body)
            if not message.is_multipart():
                return []
            return [(part.get_param("name", header="content-disposition"), part.get_filename(),
                     part.get_content_type(), part.get_payload(decode=True) or b"")
                    for part in message.iter_parts()]

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("--port", type=int, default=80)
    parser.add_argument("--address", action="append", required=True)
    options = parser.parse_args()
    answer_files = ["web-answer", "web-answer-second"]
    servers = []
    for index, address in enumerate(options.address):
        handler = make_handler(options.state, address, answer_files[min(index, 1)])
        servers.append(ThreadingHTTPServer((address, options.port), handler))
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    servers[0].serve_forever()


if __name__ == "__main__":
    main()
