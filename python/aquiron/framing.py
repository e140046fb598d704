"""The record framing of the simulator's binary files.

A file in the current form opens with the byte 0xFD; each record is then a little-endian
length header, the data and a big-endian trailer. The length L is stored in k bytes (the two
low bits hold k - 1) as L * 4 + (k - 1); the trailer stores the data length plus the header's
length with the fewest bytes that hold it. A file in the older escaped form opens with 0xFC;
inside a record every data byte 0xFC or 0xFE is preceded by an extra 0xFC, and the record ends
with a single 0xFE.
"""

import re

import numpy as np

FRAMED_MARK = 0xFD
ESCAPED_MARK = 0xFC
ESCAPED_END = 0xFE

_ESCAPES = re.compile(b"[\xfc\xfe]")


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


class RecordReader:
    """Reads the records of a binary file one after another.

    `number` is the number of the last record read (from 1) and `offset` the byte where it
    began; after the last record, `offset` is where a next one would begin.
    """

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        self.number = 0
        self.offset = 0
        self.at = 1
        if not self.data:
            self.fail("the file is empty", 1, 0)
        self.form = self.data[0]
        if self.form not in (FRAMED_MARK, ESCAPED_MARK):
            self.fail("not a binary record file: first byte is 0x%02X, not 0xFD or 0xFC"
                      % self.form, 1, 0)

    def fail(self, what, number=None, offset=None):
        raise FramingError("%s: record %d at byte %d: %s" % (
            self.path, self.number if number is None else number,
            self.offset if offset is None else offset, what))

    def next(self):
        """The data bytes of the next record, or None at the end of the file."""
        self.offset = self.at
        if self.at >= len(self.data):
            return None
        self.number += 1
        if self.form == FRAMED_MARK:
            return self._framed()
        return self._escaped()

    def _framed(self):
        data, at = self.data, self.at
        k = (data[at] & 3) + 1
        if at + k > len(data):
            self.fail("the file ends inside the record's length header")
        length = int.from_bytes(data[at:at + k], "little") >> 2
        body = at + k
        back = length + k
        k_back = _minimal_bytes(back)
        end = body + length + k_back
        if end > len(data):
            self.fail("the file ends inside the record, which claims %d bytes" % length)
        if int.from_bytes(data[body + length:end], "big") != back * 4 + (k_back - 1):
            self.fail("damaged record: its trailer does not match its length")
        self.at = end
        return data[body:body + length]

    def _escaped(self):
        data, at = self.data, self.at
        pieces = []
        while True:
            found = _ESCAPES.search(data, at)
            if found is None:
                self.fail("the file ends inside the record")
            pos = found.start()
            pieces.append(data[at:pos])
            if data[pos] == ESCAPED_END:
                self.at = pos + 1
                return b"".join(pieces)
            if pos + 1 >= len(data):
                self.fail("the file ends inside the record")
            escaped = data[pos + 1]
            if escaped not in (ESCAPED_MARK, ESCAPED_END):
                self.fail("damaged record: escape byte 0xFC followed by 0x%02X" % escaped)
            pieces.append(bytes([escaped]))
            at = pos + 2

    def fixed(self, count, size):
        """The next `count` records, all of `size` bytes (below 63) and framed with one-byte
        headers, as a (count, size) byte array read at once; None, reading nothing, when the
        records are not all so (the caller then reads them one by one, which names the
        record that differs)."""
        if self.form != FRAMED_MARK or size >= 63 or count == 0:
            return None
        width = size + 2
        end = self.at + count * width
        if end > len(self.data):
            return None
        block = np.frombuffer(self.data, np.uint8, count * width, self.at).reshape(count, width)
        if np.any(block[:, 0] != size * 4) or np.any(block[:, -1] != (size + 1) * 4):
            return None
        self.number += count
        self.offset = end - width
        self.at = end
        return block[:, 1:-1]


def read_records(path):
    """Yields (byte offset, data bytes) of every record of a binary file, in order.

    Raises FramingError, naming the file, the record number and its byte, for a file that
    is empty, has an unknown first byte, or is cut or damaged.
    """
    reader = RecordReader(path)
    while True:
        record = reader.next()
        if record is None:
            return
        yield reader.offset, record
