#!/usr/bin/env python3
"""Byte-level WAV writer and manifest maker for make-fixtures.

  wavkit.py variant KIND BASE.wav OUT.wav [ARG]
      Rewrites BASE, a 16-bit PCM WAV file, as one RIFF structure case. KIND and ARG:
        list_before_fmt, list_after_data   ARG is the LIST INFO INAM text
        data_before_fmt, fact_chunk, fmt16, fmt18, fmt14, data_size0, no_data, no_fmt
        odd_chunk_before_data              ARG is "ID:text", text of odd length
        truncated                          ARG is the percentage of frames kept
        riff_not_wave                      ARG is the four-character form type
        block_align0, bw64                 PCM with block align and byte rate 0; a BW64 form
        ds64_table                         RF64 whose ds64 table sizes a JUNK chunk; ARG its text
        zero_padding                       ARG zero bytes after the data, inside the RIFF size

  wavkit.py samples KIND IN.wav OUT.wav ARG
      Rewrites the format record of IN, a PCM WAV file (plain or extensible), keeping its chunks:
        bits        ARG valid bits (wBitsPerSample of a plain record, wValidBitsPerSample of an
                    extensible one), the unused low bits of every sample cleared, as a writer
                    of that depth leaves them
        ambisonic   the extensible record's subformat made the Ambisonic B-format one of its tag
                    (ARG is ignored)
        align       ARG the block align of a plain record, whatever its channels and bits

  wavkit.py guid IN.wav OUT.wav
      Rewrites IN, a RIFX WAVE_FORMAT_EXTENSIBLE file as sox writes it (the sub-format's tag a
      big-endian word, the rest of its GUID as in RIFF), with the GUID's three numbers stored
      big-endian, as libsndfile stores them.

  wavkit.py metadata KIND BASE.wav OUT.wav
      Rewrites BASE, a 16-bit PCM WAV file, with metadata chunks around its fmt and data:
        all         every kind a converter carries (LIST INFO with a Latin-1 field, bext version
                    2 with loudness, iXML, axml, cart, cue with LIST adtl labels, a note and a
                    region, smpl with three loops, inst, acid, an ID3 tag), some after the data,
                    and chunks it does not (PEAK, JUNK, LIST exif, "XYZW"); positions are for
                    BASE at 44100 Hz, 2 s or more
        malformed   a valid LIST INFO, then one chunk of each parsed kind cut short or claiming
                    more than it holds, and after the data an iXML chunk running past the end
        cue_positions  cue points as editors write them, labelled: an index in the position
                    with offset 0, a region over the whole file whose position is 955 and offset
                    0, an index with an offset, a position equal to its offset; and a smpl
                    chunk whose sample period is not the rate's; for BASE at 8000 Hz, 1 s

  wavkit.py manifest RECIPES.tsv > manifest.tsv
      RECIPES.tsv holds one line per fixture: file, the command that made it, a note (a note
      starting with "reject" marks a file a correct reader refuses). Prints one manifest line
      per fixture: its header fields as stored, its chunks, and what ffmpeg, sox, ffprobe and
      soxi make of it. The columns are described in README.md beside this script.

Standard library only; the manifest step runs ffmpeg, ffprobe, sox, soxi and sndfile-convert
from PATH.
"""
import array
import hashlib
import re
import struct
import subprocess
import sys

# A KSDATAFORMAT_SUBTYPE GUID is the format tag in its first four bytes, then these twelve.
SUBTYPE_TAIL = bytes.fromhex("000010008000" "00aa00389b71")


FORMS = {b"RIFF": "<", b"RIFX": ">", b"RF64": "<", b"BW64": "<"}


def ds64_sizes(b, pos, size):
    """The data size and the table of chunk sizes of a ds64 chunk whose body is at pos."""
    if size < 28 or pos + 28 > len(b):
        return None, {}
    data_size, = struct.unpack_from("<Q", b, pos + 8)
    (count,) = struct.unpack_from("<I", b, pos + 24)
    table = {}
    for i in range(min(count, (size - 28) // 12)):
        at = pos + 28 + 12 * i
        if at + 12 <= len(b):
            table[b[at:at + 4]] = struct.unpack_from("<Q", b, at + 4)[0]
    return data_size, table


def chunks_of(b, pos=12, order="<", sixty_four=False):
    """(id, data offset, size) of every top-level chunk after the form's header.

    The form's size is not trusted: the walk goes to the end of the file, each chunk rounded up
    to even size; a chunk that claims to run past the end is the last one listed. Once "fmt "
    and "data" are found, an id that is not four printable characters (zero padding) ends it. A
    size of 0xFFFFFFFF is the ds64 chunk's for it in RF64 and BW64, or for a data chunk without
    one, the bytes up to the end of the file.
    """
    found = []
    data_size, table = None, {}
    while pos + 8 <= len(b):
        cid = b[pos:pos + 4]
        ids = {c[0] for c in found}
        if b"fmt " in ids and b"data" in ids and not all(0x20 <= c <= 0x7E for c in cid):
            break
        (size,) = struct.unpack_from(order + "I", b, pos + 4)
        if sixty_four and not found and cid == b"ds64":
            data_size, table = ds64_sizes(b, pos + 8, size)
        if size == 0xFFFFFFFF:
            if cid == b"data":
                size = data_size if data_size is not None else max(0, len(b) - pos - 8)
            else:
                size = table.get(cid, size)
        found.append((cid, pos + 8, size))
        pos += 8 + size + (size & 1)
    return found


def first(found, cid):
    return next((c for c in found if c[0] == cid), None)


FMT_FIELDS = (("wFormatTag", "<H", 0), ("channels", "<H", 2), ("sample_rate", "<I", 4),
              ("avg_bytes_per_sec", "<I", 8), ("block_align", "<H", 12),
              ("bits_per_sample", "<H", 14), ("cbSize", "<H", 16))


def header_facts(path):
    """What a RIFF WAVE reader finds in the file's headers."""
    with open(path, "rb") as f:
        b = f.read()
    facts = {"file_size": len(b), "bytes": b}
    if len(b) < 12 or b[:4] not in FORMS:
        return facts
    order = FORMS[b[:4]]
    facts["form"] = b[:4].decode("ascii")
    found = chunks_of(b, order=order, sixty_four=b[:4] in (b"RF64", b"BW64"))
    facts["chunks"] = found
    if b[8:12] != b"WAVE":
        return facts
    fmt, data, fact = first(found, b"fmt "), first(found, b"data"), first(found, b"fact")
    if fmt:
        _, at, size = fmt
        body = b[at:at + size]
        facts["fmt_offset"], facts["fmt_size"] = at, size
        for name, code, offset in FMT_FIELDS:
            code = order + code[1:]
            if len(body) >= offset + struct.calcsize(code):
                (facts[name],) = struct.unpack_from(code, body, offset)
        if facts.get("wFormatTag") == 0xFFFE and len(body) >= 40 and facts.get("cbSize", 0) >= 22:
            valid, mask = struct.unpack_from(order + "HI", body, 18)
            facts["ext_valid_bits"], facts["ext_channel_mask"] = valid, "0x%x" % mask
            guid = body[24:40]
            if order == ">":
                # sox writes (and reads) the sub-format's tag as a big-endian word and the
                # rest of the GUID as in RIFF; libsndfile stores its three numbers big-endian.
                both = guid[3::-1] + guid[5:3:-1] + guid[7:5:-1] + guid[8:]
                guid = both if both[4:] == SUBTYPE_TAIL else guid[1::-1] + guid[2:]
            facts["ext_subformat"] = (struct.unpack_from("<I", guid)[0]
                                      if guid[4:] == SUBTYPE_TAIL else "guid:" + guid.hex())
    if data:
        facts["data_offset"], facts["data_size"] = data[1], data[2]
    if fact and fact[2] >= 4:
        (facts["fact_samples"],) = struct.unpack_from(order + "I", b, fact[1])
    return facts


# ------------------------------------------------------------------------- structure cases

def chunk(cid, body):
    return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")


def riff(form, parts):
    body = form + b"".join(parts)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rf64(form_id, fmt, samples, frames, table=(), after=b""):
    """An RF64 form (of id RF64 or BW64): a ds64 chunk with the real sizes and a table of
    (id, size) entries, fmt, the data chunk, whose header and the form's say 0xFFFFFFFF, then
    the chunks of `after`."""
    entries = b"".join(cid + struct.pack("<Q", size) for cid, size in table)
    ds64_body_size = 28 + len(entries)
    data = b"data" + struct.pack("<I", 0xFFFFFFFF) + samples + (b"\0" if len(samples) & 1 else b"")
    riff_size = 4 + 8 + ds64_body_size + len(fmt) + len(data) + len(after)
    ds64 = chunk(b"ds64", struct.pack("<QQQI", riff_size, len(samples), frames, len(table))
                 + entries)
    return form_id + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt + data + after


def info_list(name):
    fields = ((b"INAM", name), (b"ISFT", "wavkit.py"))
    return chunk(b"LIST", b"INFO" + b"".join(chunk(k, v.encode("ascii") + b"\0") for k, v in fields))


def variant(kind, base, out, arg=None):
    with open(base, "rb") as f:
        src = f.read()
    assert src[:4] == b"RIFF" and src[8:12] == b"WAVE", "base must be a RIFF WAVE file"
    found = chunks_of(src)
    _, fmt_at, _ = first(found, b"fmt ")
    _, data_at, data_size = first(found, b"data")
    record = src[fmt_at:fmt_at + 16]
    samples = src[data_at:data_at + data_size]
    tag, _, _, _, align, bits = struct.unpack("<HHIIHH", record)
    assert tag == 1 and bits == 16, "base must be 16-bit PCM"
    frames = len(samples) // align
    fmt, data = chunk(b"fmt ", record), chunk(b"data", samples)
    listing = info_list(arg or "structure case")

    text = (arg or "wavkit").encode("ascii")
    if kind == "odd_chunk_before_data":
        cid, text = (arg or "JUNK:odd-sized chunk").split(":", 1)
        assert len(text) & 1, "the chunk's text must have an odd length"
        odd = chunk(cid.encode("ascii").ljust(4), text.encode("ascii"))
    cases = {
        "list_before_fmt": lambda: riff(b"WAVE", [listing, fmt, data]),
        "list_after_data": lambda: riff(b"WAVE", [fmt, data, listing]),
        "data_before_fmt": lambda: riff(b"WAVE", [data, fmt]),
        "odd_chunk_before_data": lambda: riff(b"WAVE", [fmt, odd, data]),
        "fact_chunk": lambda: riff(b"WAVE", [fmt, chunk(b"fact", struct.pack("<I", frames)), data]),
        "fmt16": lambda: riff(b"WAVE", [fmt, data]),
        "fmt18": lambda: riff(b"WAVE", [chunk(b"fmt ", record + b"\0\0"), data]),
        "fmt14": lambda: riff(b"WAVE", [chunk(b"fmt ", record[:14]), data]),
        # The headers describe every frame; the file stops after ARG percent of them.
        "truncated": lambda: riff(b"WAVE", [fmt, data])[:12 + len(fmt) + 8
                                                        + frames * int(arg or 50) // 100 * align],
        "data_size0": lambda: riff(b"WAVE", [fmt, chunk(b"data", b"")]),
        "no_data": lambda: riff(b"WAVE", [fmt, listing]),
        "no_fmt": lambda: riff(b"WAVE", [listing, data]),
        "riff_not_wave": lambda: riff((arg or "AVI ").encode("ascii"), [fmt, data]),
        # A game's sound effect: PCM whose block align and byte rate are 0.
        "block_align0": lambda: riff(b"WAVE", [chunk(b"fmt ", record[:8] + bytes(6)
                                                     + record[14:16]), data]),
        "bw64": lambda: rf64(b"BW64", fmt, samples, frames),
        # Zeros after the last chunk, as some writers leave the room they reserved.
        "zero_padding": lambda: riff(b"WAVE", [fmt, data, bytes(int(arg or 1000))]),
        # A JUNK chunk after the data whose header says 0xFFFFFFFF, sized by the ds64 table.
        "ds64_table": lambda: rf64(b"RF64", fmt, samples, frames, [(b"JUNK", len(text))],
                                   b"JUNK" + struct.pack("<I", 0xFFFFFFFF) + text
                                   + (b"\0" if len(text) & 1 else b"")),
    }
    if kind not in cases:
        sys.exit("unknown structure case " + kind)
    with open(out, "wb") as f:
        f.write(cases[kind]())


# The Ambisonic B-format subformat GUID after its tag's four bytes.
AMBISONIC_TAIL = bytes.fromhex("2107d3118644" "c8c1ca000000")


def samples(kind, base, out, arg):
    with open(base, "rb") as f:
        src = bytearray(f.read())
    assert src[:4] == b"RIFF" and src[8:12] == b"WAVE", "input must be a RIFF WAVE file"
    found = chunks_of(bytes(src))
    _, fmt_at, fmt_size = first(found, b"fmt ")
    _, data_at, data_size = first(found, b"data")
    tag, channels, _, _, align, container = struct.unpack_from("<HHIIHH", src, fmt_at)
    if kind == "ambisonic":
        assert tag == 0xFFFE and fmt_size >= 40, "input must be extensible"
        src[fmt_at + 28:fmt_at + 40] = AMBISONIC_TAIL
    elif kind == "align":
        assert tag == 1, "input must be a plain PCM record"
        struct.pack_into("<H", src, fmt_at + 12, int(arg))
    elif kind == "bits":
        bits = int(arg)
        width = align // channels
        assert 1 <= bits <= 8 * width, "valid bits must fit the container"
        if tag == 0xFFFE:
            struct.pack_into("<H", src, fmt_at + 18, bits)
        else:
            struct.pack_into("<H", src, fmt_at + 14, bits)
        # Little-endian samples: clear the low 8 x width - bits bits of each.
        drop = 8 * width - bits
        for at in range(data_at, data_at + data_size - width + 1, width):
            value = int.from_bytes(src[at:at + width], "little") >> drop << drop
            src[at:at + width] = value.to_bytes(width, "little")
    else:
        sys.exit("unknown samples case " + kind)
    with open(out, "wb") as f:
        f.write(bytes(src))


def guid(base, out):
    with open(base, "rb") as f:
        src = bytearray(f.read())
    assert src[:4] == b"RIFX" and src[8:12] == b"WAVE", "input must be a RIFX WAVE file"
    _, fmt_at, fmt_size = first(chunks_of(bytes(src), order=">"), b"fmt ")
    (tag,) = struct.unpack_from(">H", src, fmt_at)
    assert tag == 0xFFFE and fmt_size >= 40, "input must be extensible"
    at = fmt_at + 24
    (sub,) = struct.unpack_from(">H", src, at)
    data2, data3 = struct.unpack_from("<HH", src, at + 4)
    struct.pack_into(">IHH", src, at, sub, data2, data3)
    with open(out, "wb") as f:
        f.write(bytes(src))


# ------------------------------------------------------------------------------- metadata

def info_chunk(fields):
    """LIST INFO of (id, value bytes) fields, each value ended by a NUL."""
    return chunk(b"LIST", b"INFO" + b"".join(chunk(k, v + b"\0") for k, v in fields))


def text_field(text, width):
    return text.encode("latin1").ljust(width, b"\0")[:width]


def bext_chunk(history):
    loudness = struct.pack("<5h", -2300, 450, -100, -1800, -2000)
    body = (text_field("A broadcast test", 256) + text_field("Sonabrix", 32)
            + text_field("SBX0001", 32) + text_field("2024-05-01", 10)
            + text_field("12:34:56", 8) + struct.pack("<QH", 158760000, 2)
            + bytes(range(64)) + loudness + bytes(180) + history)
    return chunk(b"bext", body)


def cue_chunk(points):
    """Points of (id, frame), position and offset both the frame, or (id, position, offset)."""
    body = struct.pack("<I", len(points))
    for point in points:
        cid, position, offset = point if len(point) == 3 else (point[0], point[1], point[1])
        body += struct.pack("<II4sIII", cid, position, b"data", 0, 0, offset)
    return chunk(b"cue ", body)


def adtl_chunk(labels, notes, regions):
    parts = [chunk(b"labl", struct.pack("<I", cid) + text.encode() + b"\0") for cid, text in labels]
    parts += [chunk(b"note", struct.pack("<I", cid) + text.encode() + b"\0") for cid, text in notes]
    parts += [chunk(b"ltxt", struct.pack("<II4sHHHH", cid, length, b"rgn ", 0, 0, 0, 0)
                    + text.encode() + b"\0") for cid, length, text in regions]
    return chunk(b"LIST", b"adtl" + b"".join(parts))


def smpl_chunk(period, loops, maker=(0, 0)):
    body = struct.pack("<9I", maker[0], maker[1], period, 60, 0, 0, 0, len(loops), 0)
    for lid, kind, start, end, count in loops:
        body += struct.pack("<6I", lid, kind, start, end, 0, count)
    return chunk(b"smpl", body)


def cart_chunk():
    body = (b"0101" + text_field("Cart title", 64) + text_field("Cart artist", 64)
            + text_field("CUT1", 64) + bytes(64 * 4) + b"2024-05-01" + b"00:00:00"
            + b"2024-12-31" + b"23:59:59" + text_field("wavkit", 64) + text_field("1.0", 64)
            + bytes(64) + struct.pack("<i", -2000) + b"MRK " + struct.pack("<I", 22050)
            + bytes(7 * 8) + bytes(276) + bytes(1024) + b"cart tag text\r\n")
    return chunk(b"cart", body)


def id3_chunk():
    title = b"\0" + b"ID3 title"
    frame = b"TIT2" + struct.pack(">I", len(title)) + b"\0\0" + title
    return chunk(b"ID3 ", b"ID3\x03\0\0" + bytes([0, 0, 0, len(frame)]) + frame)


def metadata(kind, base, out):
    with open(base, "rb") as f:
        src = f.read()
    found = chunks_of(src)
    _, fmt_at, fmt_size = first(found, b"fmt ")
    _, data_at, data_size = first(found, b"data")
    fmt = chunk(b"fmt ", src[fmt_at:fmt_at + fmt_size])
    data = chunk(b"data", src[data_at:data_at + data_size])
    if kind == "all":
        info = info_chunk([(b"INAM", b"Sonabrix metadata test"), (b"IART", b"Test Artist"),
                           (b"ICMT", "UTF-8: \u00fcn\u00efc\u00f6d\u00e9".encode()),
                           (b"IGNR", b"Caf\xe9"), (b"ICRD", b"2024-05-01"),
                           (b"ISFT", b"wavkit.py")])
        before = [bext_chunk(b"A=PCM,F=44100,W=16,M=mono,T=wavkit\r\n"),
                  chunk(b"iXML", b'<?xml version="1.0"?><BWFXML><PROJECT>test</PROJECT></BWFXML>'),
                  chunk(b"axml", b"<ebuCoreMain/>"), cart_chunk(),
                  cue_chunk([(1, 11025), (2, 33075), (3, 55125), (4, 83790)]),
                  adtl_chunk([(1, "Intro"), (2, "Verse"), (3, "Chorus"), (4, "End")],
                             [(2, "a note")], [(3, 8820, "region three")]),
                  chunk(b"PEAK", struct.pack("<II", 1, 0) + struct.pack("<fI", 0.5, 100)),
                  chunk(b"JUNK", bytes(10))]
        after = [smpl_chunk(22676, [(1, 0, 4410, 17640, 0), (2, 1, 52920, 70560, 3),
                                    (3, 0, 35280, 57330, 0)]),
                 chunk(b"inst", bytes([60, 0, 0, 0, 127, 1, 127])),
                 chunk(b"acid", struct.pack("<IHHfIHHf", 1, 60, 0, 0.0, 4, 4, 4, 120.0)),
                 id3_chunk(), chunk(b"LIST", b"exif" + chunk(b"ever", b"2024\0")),
                 chunk(b"XYZW", b"unknown")]
        body = riff(b"WAVE", [info, fmt] + before + [data] + after)
    elif kind == "malformed":
        good = info_chunk([(b"INAM", b"Kept title")])
        bad_info = chunk(b"LIST", b"INFO" + b"IART" + struct.pack("<I", 100) + b"short\0")
        bad_bext = chunk(b"bext", bytes(300))
        bad_cue = chunk(b"cue ", struct.pack("<I", 5) + struct.pack("<II4sIII", 1, 10, b"data", 0, 0, 10))
        bad_smpl = chunk(b"smpl", struct.pack("<9I", 0, 0, 125000, 60, 0, 0, 0, 3, 0))
        bad_adtl = chunk(b"LIST", b"adtl" + chunk(b"labl", b"\1\0"))
        # After the data: a chunk whose header claims more bytes than the file has left.
        cut = b"iXML" + struct.pack("<I", 1000) + b"<BWFXML>"
        body = riff(b"WAVE", [good, fmt, bad_info, bad_bext, bad_cue, bad_smpl, bad_adtl, data, cut])
    elif kind == "cue_positions":
        frames = data_size // 2
        cues = cue_chunk([(1, 1, 0), (2, 955, 0), (3, 3, 6000), (4, 2000, 2000)])
        adtl = adtl_chunk([(1, "Loop Start"), (2, "Whole take"), (3, "Third"), (4, "Marker")],
                          [], [(2, frames, "whole take")])
        # 22676 ns is a 44.1 kHz sample's, not this file's; the maker's ids are kept.
        smpl = smpl_chunk(22676, [(1, 0, 1000, 2999, 0)], maker=(0x47, 0x1234))
        body = riff(b"WAVE", [fmt, cues, adtl, smpl, data])
    else:
        sys.exit("unknown metadata case " + kind)
    with open(out, "wb") as f:
        f.write(body)


# ------------------------------------------------------------------------------- manifest

COLUMNS = ("file tool wFormatTag channels sample_rate bits_per_sample block_align "
           "avg_bytes_per_sec cbSize fmt_offset fmt_size data_offset data_size frames "
           "ref_pcm_sha256 ref_tool ref_pcm_sha256_ffmpeg ref_pcm_sha256_sox notes expect "
           "file_size file_sha256 chunks ext_valid_bits ext_channel_mask ext_subformat "
           "fact_samples frames_ffprobe frames_soxi form").split()


def run(argv):
    p = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace").strip()


def gist(messages):
    """The first two different lines a tool printed, without the pointers ffmpeg adds."""
    lines = []
    for line in messages.splitlines():
        line = re.sub(r" @ 0x[0-9a-f]+", "", line.strip())
        if line and line not in lines:
            lines.append(line)
    return " | ".join(lines[:2])


def ffmpeg_decode(path):
    return run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-"])


def sox_decode(path):
    # -D: without dither the decode is repeatable.
    return run(["sox", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"])


def sndfile_decode(path):
    # sndfile-convert writes files only: through a scratch raw file.
    rc, _, msg = run(["sndfile-convert", "-pcm16", "-endian=little", path, "sndfile.raw"])
    pcm = b""
    if rc == 0:
        with open("sndfile.raw", "rb") as f:
            pcm = f.read()
    subprocess.run(["rm", "-f", "sndfile.raw"])
    return rc, pcm, msg


def how_they_differ(ours, theirs, channels):
    a, b = array.array("h"), array.array("h")
    a.frombytes(ours[:len(ours) // 2 * 2])
    b.frombytes(theirs[:len(theirs) // 2 * 2])
    if sys.byteorder != "little":
        a.byteswap()
        b.byteswap()
    common = min(len(a), len(b))
    gaps = [abs(a[i] - b[i]) for i in range(common) if a[i] != b[i]]
    said = []
    if len(a) != len(b):
        said.append("frames ffmpeg %d vs sox %d" % (len(a) // channels, len(b) // channels))
    said.append("%d of %d common samples differ, max |diff| %d" % (len(gaps), common, max(gaps))
                if gaps else "common samples identical")
    return "; ".join(said)


def sha(b):
    return hashlib.sha256(b).hexdigest()


def manifest_row(name, command, note):
    expect = "reject" if note.startswith("reject") else "accept"
    facts = header_facts(name)
    row = {c: facts.get(c, "") for c in COLUMNS}
    row.update(file=name, tool=command, expect=expect, file_size=facts["file_size"],
               file_sha256=sha(facts["bytes"]))
    if "chunks" in facts:
        row["chunks"] = ",".join("%s@%d+%d" % (cid.decode("latin1"), at, size)
                                 for cid, at, size in facts["chunks"])
    notes = [note] if note else []
    if facts.get("data_size", 0) & 1:
        end = facts["data_offset"] + facts["data_size"]
        notes.append("odd data size; pad byte %s"
                     % ("present" if facts["file_size"] > end else "absent"))

    rc, out, _ = run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=channels,duration_ts", "-of", "default=nw=1", name])
    probe = dict(line.split("=", 1) for line in out.decode().split()) if rc == 0 else {}
    row["frames_ffprobe"] = probe.get("duration_ts", "")
    channels = facts.get("channels") or int(probe.get("channels", 1))

    empty = facts.get("data_size") == 0
    frc, fpcm, fmsg = ffmpeg_decode(name)
    src, spcm, smsg = sox_decode(name)
    ffmpeg_ok = frc == 0 and (len(fpcm) > 0 or empty)
    sox_ok = src == 0 and (len(spcm) > 0 or empty)
    if expect == "accept" and facts.get("form") == "RIFX":
        # ffmpeg reads RIFX samples as little-endian; sox reads them as libsndfile does, so
        # its decode is the reference.
        if sox_ok:
            row.update(frames=len(spcm) // (2 * channels), ref_pcm_sha256=sha(spcm),
                       ref_tool="sox")
        else:
            notes.append("sox cannot decode: " + gist(smsg))
            # libsndfile reads the RIFX forms sox does not.
            lrc, lpcm, _ = sndfile_decode(name)
            if lrc == 0 and lpcm:
                row.update(frames=len(lpcm) // (2 * channels), ref_pcm_sha256=sha(lpcm),
                           ref_tool="libsndfile")
        if ffmpeg_ok and fpcm != spcm:
            notes.append("ffmpeg decode differs: " + how_they_differ(fpcm, spcm, channels))
    elif expect == "accept":
        if ffmpeg_ok:
            row.update(frames=len(fpcm) // (2 * channels), ref_pcm_sha256=sha(fpcm),
                       ref_tool="ffmpeg")
            if fmsg:
                notes.append("ffmpeg reports while decoding: " + gist(fmsg))
        else:
            notes.append("ffmpeg cannot decode: " + gist(fmsg))
        if not sox_ok:
            notes.append("sox cannot decode: " + gist(smsg))
        elif ffmpeg_ok and spcm != fpcm:
            row.update(ref_pcm_sha256_ffmpeg=sha(fpcm), ref_pcm_sha256_sox=sha(spcm))
            notes.append("sox decode differs: " + how_they_differ(fpcm, spcm, channels))
        byte_rate, rate = facts.get("avg_bytes_per_sec"), facts.get("sample_rate")
        if ffmpeg_ok and byte_rate and rate:
            header_ms = facts["data_size"] * 1000.0 / byte_rate
            decoded_ms = row["frames"] * 1000.0 / rate
            if abs(header_ms - decoded_ms) > max(50.0, 0.05 * decoded_ms):
                notes.append("data_size/avg_bytes_per_sec gives %.0f ms, decoded audio lasts %.0f ms"
                             % (header_ms, decoded_ms))
    else:
        for tool, ok, pcm, msg in (("ffmpeg", ffmpeg_ok, fpcm, fmsg), ("sox", sox_ok, spcm, smsg)):
            notes.append("%s decodes %d frames anyway" % (tool, len(pcm) // (2 * channels)) if ok
                         else "%s rejects it (%s)" % (tool, gist(msg)))
    rc, out, _ = run(["soxi", "-s", name])
    row["frames_soxi"] = out.decode().strip() if rc == 0 else ""
    row["notes"] = "; ".join(n for n in notes if n)
    return "\t".join(str(row[c]) for c in COLUMNS)


def manifest(recipes):
    print("\t".join(COLUMNS))
    with open(recipes) as f:
        for line in f:
            if line.strip():
                name, command, note = (line.rstrip("\n").split("\t") + ["", ""])[:3]
                print(manifest_row(name, command, note))


if __name__ == "__main__":
    if len(sys.argv) in (5, 6) and sys.argv[1] == "variant":
        variant(*sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "metadata":
        metadata(*sys.argv[2:])
    elif len(sys.argv) == 6 and sys.argv[1] == "samples":
        samples(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "guid":
        guid(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "manifest":
        manifest(sys.argv[2])
    else:
        sys.exit(__doc__)
