#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the client's tests.

Usage: smtp_server.py OUTDIR [USER PASSWORD]
Each message received is written as OUTDIR/<n>.json with its envelope sender, its
recipients and its DATA, before the server answers the DATA command. With USER and
PASSWORD the server offers AUTH (LOGIN and PLAIN, without TLS) and requires it.
Prints the port on the first line of standard output and ends when standard input is
closed.
"""
import asyncio
import json
import logging
import os
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": envelope.original_content.decode("utf-8", "replace"),
        }
        path = os.path.join(self.outdir, "%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 OK"


def main():
    outdir = sys.argv[1]
    # AUTH without TLS is what the test wants; aiosmtpd warns about it on every session.
    warnings.simplefilter("ignore")
    logging.disable(logging.CRITICAL)
    credentials = tuple(sys.argv[2:4]) if len(sys.argv) >= 4 else None

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and (auth_data.login.decode(), auth_data.password.decode()) == credentials)
        return AuthResult(success=ok)

    handler = Recorder(outdir)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        if credentials:
            return SMTP(handler, authenticator=authenticate, auth_required=True,
                        auth_require_tls=False, decode_data=False)
        return SMTP(handler, decode_data=False)

    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    print(server.sockets[0].getsockname()[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
