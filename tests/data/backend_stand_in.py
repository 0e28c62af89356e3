#!/usr/bin/env python3
"""A stand-in for the account backend, for tests: HTTPS on 127.0.0.1.

Usage: backend_stand_in.py CERT KEY REPLIES LOG HUNG_UP

REPLIES is a file holding {"generation": n, "replies": [...]}: the replies
are used one per request in order (the last one again once the list runs
out). The file is read again for every request; when its generation has
changed, the list starts over. A reply is an object:
  status        status code (default 200)
  body          body text, sent as UTF-8 (default "")
  body_latin1   body text sent as ISO-8859-1 instead
  content_type  Content-Type header (default "application/json")
  delay         seconds to wait before the status line
  stall_body    seconds to wait after half the body was sent
  silent        true: never answer; the connection is held open until the
                client closes it, and then a line is appended to HUNG_UP
Every request is appended to LOG as one JSON line before it is answered:
its request line, its headers in the order received and its body. The
chosen port is printed on standard output once the server listens.
"""

import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

cert, key, replies_path, log_path, hung_up_path = sys.argv[1:6]
lock = threading.Lock()
served = 0
generation = None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        self.answer()

    def do_GET(self):
        self.answer()

    def answer(self):
        global served, generation
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with lock:
            record = {
                "request_line": self.requestline,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": body.decode("utf-8", "replace"),
            }
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps(record) + "\n")
            with open(replies_path, encoding="utf-8") as f:
                script = json.load(f)
            if script["generation"] != generation:
                generation, served = script["generation"], 0
            replies = script["replies"]
            reply = replies[min(served, len(replies) - 1)]
            served += 1
        if reply.get("silent"):
            self.hold_until_closed()
            return
        time.sleep(reply.get("delay", 0))
        if "body_latin1" in reply:
            payload = reply["body_latin1"].encode("latin-1")
        else:
            payload = reply.get("body", "").encode("utf-8")
        try:
            self.send_response(reply.get("status", 200))
            self.send_header("Content-Type", reply.get("content_type", "application/json"))
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            if "stall_body" in reply:
                self.wfile.write(payload[: len(payload) // 2])
                self.wfile.flush()
                time.sleep(reply["stall_body"])
            self.wfile.write(payload)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # the client gave up waiting

    def hold_until_closed(self):
        self.close_connection = True
        try:
            while self.rfile.read(1):
                pass
        except OSError:
            pass  # reset by the client, TLS errors included
        with lock:
            with open(hung_up_path, "a", encoding="utf-8") as log:
                log.write("closed\n")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
