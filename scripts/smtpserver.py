#!/usr/bin/python3
"""A local SMTP server on loopback: the demo's mail route and the mail tests' peer.

Usage: smtpserver.py FOLDER [PORT [USER PASSWORD]]
Listens on 127.0.0.1 (a free port when PORT is 0 or missing), prints the port it listens on as its
first line, and keeps every message it accepts in FOLDER: the message as received (NNNN.eml) and,
beside it, what a mail reader makes of it (NNNN.json: the envelope, the decoded headers, the text
and the attachments). With USER and PASSWORD a client must log in first (without TLS: the server
only ever listens on this computer). A recipient whose address starts with "refused" is refused
with 550, as a server refuses an address it does not know.
"""
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Keeper:
    def __init__(self, folder):
        self.folder = folder
        self.count = len([n for n in os.listdir(folder) if n.endswith(".eml")])

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        name = os.path.join(self.folder, "%04d" % self.count)
        data = envelope.original_content or envelope.content
        message = email.message_from_bytes(data, policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        decoded = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(message.get("From", "")),
            "to": str(message.get("To", "")),
            "subject": str(message.get("Subject", "")),
            "date": str(message.get("Date", "")),
            "message_id": str(message.get("Message-ID", "")),
            "body": body.get_content() if body is not None else "",
            "attachments": [
                {"name": part.get_filename(),
                 "content": base64.b64encode(part.get_content() if isinstance(part.get_content(), bytes)
                                             else part.get_content().encode("utf-8")).decode("ascii")}
                for part in message.iter_attachments()
            ],
        }
        # Each file appears whole: written aside, then renamed into place.
        for suffix, content in ((".eml", data), (".json", json.dumps(decoded, indent=1).encode("utf-8"))):
            with open(name + suffix + ".part", "wb") as f:
                f.write(content)
            os.replace(name + suffix + ".part", name + suffix)
        return "250 Message accepted for delivery"


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    login = sys.argv[3:5] if len(sys.argv) > 4 else None
    # Logging in without TLS is what this server is for: it listens on this computer only.
    warnings.simplefilter("ignore")
    logging.disable(logging.WARNING)
    os.makedirs(folder, exist_ok=True)
    handler = Keeper(folder)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and login is not None
              and auth_data.login.decode("utf-8") == login[0] and auth_data.password.decode("utf-8") == login[1])
        return AuthResult(success=ok, handled=False)

    def factory():
        if login:
            return SMTP(handler, hostname="localhost", authenticator=authenticator, auth_required=True,
                        auth_require_tls=False)
        return SMTP(handler, hostname="localhost")

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", port))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
