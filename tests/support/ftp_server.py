#!/usr/bin/python3
"""A real FTP server on 127.0.0.1 for the client's tests.

Usage: ftp_server.py ROOT USER [PASSWORD]
Serves ROOT to USER with PASSWORD on an ephemeral port, prints the port on the first
line of standard output, and ends when standard input is closed (the test ended).
Without PASSWORD it is taken from the environment variable FTP_SERVER_PASSWORD, so
that a real one never shows in the process list.
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user = sys.argv[1:3]
    password = sys.argv[3] if len(sys.argv) > 3 else os.environ["FTP_SERVER_PASSWORD"]
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer})
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
