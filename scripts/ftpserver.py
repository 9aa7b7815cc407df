#!/usr/bin/python3
"""A local FTP server on loopback: the demo's picture host and the FTP tests' peer.

Usage: ftpserver.py ROOT USER PASSWORD [PORT] [--refuse-store | --full-after BYTES | --drop-after BYTES]
Serves ROOT to USER with PASSWORD on 127.0.0.1 (a free port when PORT is 0 or missing) and prints
the port it listens on as its first line, then serves until it is ended.

The switches make the failures a picture host has real, for the tests:
  --refuse-store      every store is refused before it begins (the user may not write)
  --full-after BYTES  a store that brings more than BYTES bytes finds the disk full: the part that
                      arrived stays, the store ends with the server's "426 No space left on device"
  --drop-after BYTES  a store that brings more than BYTES bytes loses its connection: the part that
                      arrived stays, the session ends without a reply
"""
import argparse
import errno
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, _FileReadWriteError
from pyftpdlib.servers import FTPServer


class LimitedDTPHandler(DTPHandler):
    """Stores a file as the normal handler does until `limit` bytes arrived, then fails as
    `failure` says ("full" or "drop")."""

    limit = None
    failure = None

    def handle_read(self):
        DTPHandler.handle_read(self)
        if not self.receive or self.limit is None or self.tot_bytes_received <= self.limit:
            return
        if self.failure == "drop":
            self.file_obj.flush()
            self.cmd_channel.close()
            return
        # As a write the disk refused: the normal handler answers "426 No space left on device".
        raise _FileReadWriteError(errno.ENOSPC, os.strerror(errno.ENOSPC))

    handle_read_event = handle_read


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("port", nargs="?", type=int, default=0)
    failures = parser.add_mutually_exclusive_group()
    failures.add_argument("--refuse-store", action="store_true")
    failures.add_argument("--full-after", type=int, metavar="BYTES")
    failures.add_argument("--drop-after", type=int, metavar="BYTES")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    perm = "elradfmMT" if args.refuse_store else "elradfmwMT"
    authorizer.add_user(args.user, args.password, args.root, perm=perm)
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Brindlemark test FTP server ready."
    if args.full_after is not None or args.drop_after is not None:
        LimitedDTPHandler.failure = "full" if args.full_after is not None else "drop"
        LimitedDTPHandler.limit = args.full_after if args.full_after is not None else args.drop_after
        handler.dtp_handler = LimitedDTPHandler
    logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", args.port), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
