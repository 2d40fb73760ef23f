#!/usr/bin/env python3
"""Writes one RTM_GETLINK dump of this network namespace, as the kernel answers it,
in the form of tests/machine/link_dumps: a message per paragraph, in hex.
Usage: capture_link_dump.py 'COMMENT LINE' ... > NAME.hex"""
import socket
import struct
import sys

NLM_F_REQUEST, NLM_F_DUMP = 0x1, 0x300
RTM_GETLINK, NLMSG_DONE, NLMSG_ERROR = 18, 3, 2
IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS = 29, 1 << 3

sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, socket.NETLINK_ROUTE)
attr = struct.pack("=HHI", 8, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS)
body = struct.pack("=BxHiII", 0, 0, 0, 0, 0) + attr
sock.send(struct.pack("=IHHII", 16 + len(body), RTM_GETLINK, NLM_F_REQUEST | NLM_F_DUMP, 1, 0) + body)
for line in sys.argv[1:]:
    print("# " + line)
done = False
while not done:
    size = len(sock.recv(1 << 20, socket.MSG_PEEK | socket.MSG_TRUNC))
    data = sock.recv(max(size, 1 << 20))
    offset = 0
    while offset + 16 <= len(data):
        length, kind = struct.unpack_from("=IH", data, offset)
        message = data[offset:offset + length]
        hexed = message.hex()
        print()
        for i in range(0, len(hexed), 64):
            print(hexed[i:i + 64])
        done = done or kind in (NLMSG_DONE, NLMSG_ERROR)
        offset += (length + 3) & ~3
