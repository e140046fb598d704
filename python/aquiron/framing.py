"""The record framing of the simulator's binary files.

A file in the current form opens with the byte 0xFD; each record is then a little-endian
length header, the data and a big-endian trailer. The length L is stored in k bytes (the two
low bits hold k - 1) as L * 4 + (k - 1); the trailer stores the data length plus the header's
length with the fewest bytes that hold it. A file in the older escaped form opens with 0xFC;
inside a record every data byte 0xFC or 0xFE is preceded by an extra 0xFC, and the record ends
with a single 0xFE.
"""

import re

FRAMED_MARK = 0xFD
ESCAPED_MARK = 0xFC
ESCAPED_END = 0xFE


class FramingError(ValueError):
    """A binary file that cannot be read; the message names the file, record and byte."""


def _minimal_bytes(length):
    if length < 64:
        return 1
    if length < 16384:
        return 2
    if length < 4194304:
        return 3
    return 4


def _framed_records(data, fail):
    at = 1
    number = 0
    while at < len(data):
        number += 1
        start = at
        k = (data[at] & 3) + 1
        if at + k > len(data):
            fail(number, start, "the file ends inside the record's length header")
        length = int.from_bytes(data[at:at + k], "little") >> 2
        body = at + k
        back = length + k
        k_back = _minimal_bytes(back)
        end = body + length + k_back
        if end > len(data):
            fail(number, start, "the file ends inside the record, which claims %d bytes" % length)
        trailer = int.from_bytes(data[body + length:end], "big")
        if trailer != back * 4 + (k_back - 1):
            fail(number, start, "damaged record: its trailer does not match its length")
        yield start, data[body:body + length], end
        at = end


_ESCAPES = re.compile(b"[\xfc\xfe]")


def _escaped_records(data, fail):
    at = 1
    number = 0
    while at < len(data):
        number += 1
        start = at
        pieces = []
        while True:
            found = _ESCAPES.search(data, at)
            if found is None:
                fail(number, start, "the file ends inside the record")
            pos = found.start()
            pieces.append(data[at:pos])
            if data[pos] == ESCAPED_END:
                at = pos + 1
                break
            if pos + 1 >= len(data):
                fail(number, start, "the file ends inside the record")
            escaped = data[pos + 1]
            if escaped not in (ESCAPED_MARK, ESCAPED_END):
                fail(number, start, "damaged record: escape byte 0xFC followed by 0x%02X" % escaped)
            pieces.append(bytes([escaped]))
            at = pos + 2
        yield start, b"".join(pieces), at


def read_records(path):
    """Yields (byte offset, data bytes, offset of the byte after the record) of every record
    of a binary file, in order.

    Raises FramingError, naming the file, the record number and its byte, for a file that
    is empty, has an unknown first byte, or is cut or damaged.
    """
    with open(path, "rb") as f:
        data = f.read()

    def fail(number, offset, what):
        raise FramingError("%s: record %d at byte %d: %s" % (path, number, offset, what))

    if not data:
        fail(1, 0, "the file is empty")
    if data[0] == FRAMED_MARK:
        return _framed_records(data, fail)
    if data[0] == ESCAPED_MARK:
        return _escaped_records(data, fail)
    fail(1, 0, "not a binary record file: first byte is 0x%02X, not 0xFD or 0xFC" % data[0])
