#!/usr/bin/python3
"""A local FTP server on loopback: the demo's picture host and the FTP tests' peer.

Usage: ftpserver.py ROOT USER PASSWORD [PORT]
Serves ROOT to USER with PASSWORD on 127.0.0.1 (a free port when PORT is 0 or missing) and prints
the port it listens on as its first line, then serves until it is ended.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    port = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Brindlemark test FTP server ready."
    logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", port), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
