#!/usr/bin/env python3
"""A loopback LPD server (RFC 1179) that keeps what it receives.

Usage: lpd_receiver.py PORT FOLDER
Each job arrives as FOLDER/<queue>/<file name as sent> (control file "cf...", data files
"df..."), written under a temporary name and renamed once complete; every command and file is
acknowledged with one zero byte. Connections from unreserved source ports are refused.
"""

import os
import socketserver
import sys


def read_line(stream):
    line = stream.readline()
    if not line.endswith(b"\n"):
        raise EOFError("the client closed the connection")
    return line[:-1]


class Receiver(socketserver.StreamRequestHandler):
    def handle(self):
        # As BSD lpd with LPDAN_relax_af_inet=no: only a reserved source port is trusted, so
        # a task manager without its capability delivers nothing here.
        if self.client_address[1] >= 1024:
            self.wfile.write(b"\x01")
            return
        command = read_line(self.rfile)
        if command[:1] != b"\x02":
            self.wfile.write(b"\x01")
            return
        folder = os.path.join(sys.argv[2], os.path.basename(command[1:].decode()))
        os.makedirs(folder, exist_ok=True)
        self.wfile.write(b"\x00")
        while True:
            try:
                line = read_line(self.rfile)
            except EOFError:
                return
            if line[:1] not in (b"\x02", b"\x03"):
                self.wfile.write(b"\x00")  # "abort" and unknown subcommands
                continue
            size, name = line[1:].split(b" ", 1)
            self.wfile.write(b"\x00")
            data = self.rfile.read(int(size) + 1)[:-1]
            path = os.path.join(folder, os.path.basename(name.decode()))
            with open(path + ".part", "wb") as out:
                out.write(data)
            os.rename(path + ".part", path)
            self.wfile.write(b"\x00")


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


if __name__ == "__main__":
    with Server(("127.0.0.1", int(sys.argv[1])), Receiver) as server:
        server.serve_forever()
