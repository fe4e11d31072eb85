#!/usr/bin/python3
"""A real HTTP server on 127.0.0.1 for the client's tests: the web site's pages.

Usage: http_server.py ROOT
Serves the files below ROOT on an ephemeral port, prints the port on the first line of
standard output, and ends when standard input is closed (the test ended).
"""
import functools
import http.server
import os
import sys
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def main():
    root = sys.argv[1]
    handler = functools.partial(QuietHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
