#!/usr/bin/env python3
"""Writes the small hand-made seeds of fuzz/corpus (the demo files are referenced from
the build's demo folder instead). Run from the tree's root: python3 fuzz/make_seeds.py"""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

KEYS = ["Enter", "Esc", "Up", "Down", "Left", "Right", "Space", "Tab", "Backspace",
        "Home", "End", "PgUp", "PgDn", "Insert", "Delete"] + ["F%d" % i for i in range(1, 11)] + \
       ["Ctrl+Left", "Ctrl+Right", "Alt+F5", "Ctrl+F10", "a", "n", "y", "1", "2", "9"]


def put(kind, name, data, root=ROOT):
    os.makedirs(os.path.join(root, kind), exist_ok=True)
    with open(os.path.join(root, kind, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def png(width, height, colour_type, depth, rows, chunks=(), interlace=0):
    """A PNG file of filter-0 rows (bytes each, without the filter byte)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace))
    for kind, body in chunks:
        out += chunk(kind, body)
    out += chunk(b"IDAT", zlib.compress(b"".join(b"\0" + r for r in rows)))
    return out + chunk(b"IEND", b"")


def frontend_bytes(script, mode=0, damage=()):
    """A script of wait/key/mouse/buttons lines in the whole-program target's encoding
    (outside the setup program the target cuts the intro short itself)."""
    out = bytearray([mode])
    if mode == 2:
        for offset, value in damage:
            out += bytes([offset, value])
    for line in script.splitlines():
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "wait":
            n = int(words[1])
            while n > 0:
                out += bytes([8, min(n, 7)])
                n -= min(n, 7)
        elif words[0] == "key" and words[1] in KEYS:
            out += bytes([0, KEYS.index(words[1])])
        elif words[0] == "mouse":
            out += bytes([10, int(words[1]) * 256 // 640, int(words[2]) * 256 // 200])
        elif words[0] == "buttons":
            out += bytes([11, int(words[1])])
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "scripts", "tour.pcinput")) as f:
        tour = f.read()
    put("frontend", "tour", frontend_bytes(tour[tour.index("# main menu"):]))
    put("frontend", "menus-and-quit", frontend_bytes(
        "wait 20\nkey Down\nkey Down\nkey Enter\nwait 10\nkey Esc\n"
        "key F5\nwait 10\nkey F5\nwait 10\nkey Up\nkey Enter\nwait 5\nkey Enter\n"))
    put("frontend", "mouse-click", frontend_bytes(
        "wait 20\nmouse 320 120\nbuttons 1\nwait 1\nbuttons 0\nwait 20\nkey Esc\n"))
    put("frontend", "setup", frontend_bytes(
        "wait 5\nkey Down\nkey Enter\nwait 5\nkey Esc\nkey Esc\nkey Enter\n", mode=1))
    # Replayed one after the other in one process: the first run ends with the cars
    # screen's sounds loaded in VGA, the second loads them again in VESA. Sound slots
    # kept from the first run would free a block of the second machine.
    put("frontend", "sound-slots-1-left-loaded", frontend_bytes(
        "key F5\nwait 7\nkey Down\nkey Enter\nwait 7\n"))
    put("frontend", "sound-slots-2-loaded-again", frontend_bytes(
        "key Down\nkey Enter\nwait 7\nkey Esc\nwait 3\nkey Down\nkey Enter\nwait 7\n"))
    put("frontend", "damaged-settings", frontend_bytes(
        "wait 20\nkey Up\nkey Enter\n", mode=2,
        damage=[(0, 0xFF), (7, 0x80), (100, 3), (200, 0)]))

    put("script", "every-word", "# every word\nwait 3\nkey Enter\nkey Ctrl+F10\nkey Alt+x\nkey a\n"
        "text Dobrý den\nhold LShift\nrelease LShift\nhold Alt\nrelease Alt\nmouse 639 199\n"
        "buttons 7\nbuttons 0\njoy 0 800\njoybuttons 255\njoybuttons 0\nwait 2\n")
    put("config", "defaults", "PC_CONV_KB=580\nPC_CONV_BLOCK_KB=580\nPC_XMS_KB=15360\nPC_VESA=1\n"
        "PC_SB=220 5 1\nPC_MOUSE=1\nPC_JOYSTICK=1\nPC_TIME=23:59:59\n")
    put("config", "small-machine", "PC_CONV_KB=450\nPC_CONV_BLOCK_KB=300\nPC_XMS_KB=none\n"
        "PC_VESA=0\nPC_VESA_GRAN_KB=4\nPC_SB=none\nPC_CLOCK=virtual\n")
    put("config", "host-variables", "PC_DISPLAY=window\nPC_SCALE=3\nPC_ASPECT=0\nPC_TEXT=terminal\n"
        "PC_AUDIO=1\nPC_FM_WAV=fm.wav\n")

    put("settings", "short", bytes(range(100)))
    put("settings", "zeros", bytes(222))
    put("settings", "ones", bytes([0xFF]) * 222)

    record = lambda long, short: long.ljust(80, b"\0")[:80] + short.ljust(40, b"\0")[:40]
    put("texts", "three-records", bytes([0, 1, 2, 0, 20, 0, 40, 0, 7]) +
        record(b"Hlavni menu", b"Menu") + record(b"\xa0\xa1\xa2" * 26, b"x" * 40) + record(b"", b""))

    obr = lambda w, h, fill: struct.pack(">HH", w - 1, h - 1) + bytes([fill]) * (w * h)
    put("obr", "small", bytes([0, 0, 100, 100, 5, 10, 0, 10, 0]) + obr(16, 8, 3))
    put("obr", "wide-shrunk", bytes([1, 3, 50, 60, 9, 0, 1, 0, 1]) + obr(642, 2, 7))
    put("obr", "cut-off", bytes([0, 0, 100, 100, 5, 0, 0, 0, 0]) + obr(20, 20, 1)[:100])

    put("ssp", "partial-record", bytes(range(200)) + b"\x01")
    put("pal", "three-lines", b"0 0 0 \r\n63 32 16 \r\n255 -1 70000 \r\n\x1a")
    header = bytearray(128)
    header[0:4] = b"\x0a\x05\x01\x08"
    struct.pack_into("<HHHH", header, 4, 0, 0, 7, 3)
    struct.pack_into("<H", header, 66, 8)
    put("pcx", "tiny-with-palette", bytes(header) + bytes([0xC8, 5]) * 4 + b"\x0c" + bytes(range(256)) * 3)

    cmf = bytearray(b"CTMF") + struct.pack("<HHHHHHHH", 0x0110, 0x28, 0x38, 96, 96, 0, 0, 0)
    cmf += bytes(16) + struct.pack("<HH", 1, 120)
    cmf += bytes([0x21, 0x21, 0x10, 0, 0xF0, 0xF0, 0x55, 0x55, 0, 0, 0x0E, 0, 0, 0, 0, 0])
    cmf += bytes([0, 0xC0, 0, 0, 0x90, 60, 100, 48, 0x80, 60, 0, 0, 0xFF, 0x2F, 0])
    put("cmf", "one-note", bytes(cmf))

    plte = bytes(c for i in range(4) for c in (i * 80, 255 - i * 80, i * 40))
    put("png", "indexed-2bit-trns", png(3, 2, 3, 2, [bytes([0b00011011]), bytes([0b11100100])],
                                        [(b"PLTE", plte), (b"tRNS", bytes([255, 0]))]))
    put("png", "rgba-16bit", png(2, 2, 6, 16, [bytes(range(16)), bytes(range(100, 116))]))
    put("png", "grey-1bit-interlaced", png(9, 9, 0, 1, [bytes([0xAA, 0x80])] * 9, interlace=1))
    put("png", "cut-short", png(4, 4, 2, 8, [bytes(12)] * 4)[:60])
    put("gpl", "three-colours", "GIMP Palette\nName: demo\nColumns: 16\n#\n  0   0   0\tIndex 0\n"
        "255 128   1\tsunset\n 12  34  56\n")
    put("jasc", "four-colours", "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 255 255\r\n1 2 3\r\n200 100 50\r\n")
    put("act", "whole", bytes(range(256)) * 3)
    put("act", "sixteen-and-transparent", bytes(range(48)) + bytes(720) + bytes([0, 16, 0, 5]))
    put("textfile", "two-texts", "# texts\n\n[0]\nlong = Nastaven\u00ed volnob\u011bhu\nshort = Ot\u00e1\u010dky\n\n"
        "[1]\nlong pad 20 = a\\x00b\\\\c\\x20\nshort = \n\n[2]\nlong = jen dlouh\u00fd\n")

    # Reproducers of faults found before they were mended.
    put("frontend", "mode-switch-after-cars", frontend_bytes(
        "wait 30\nkey F5\nwait 20\nkey Down\nwait 5\nkey Enter\nwait 20\nkey Esc\nwait 20\nkey F5\n"
        "wait 20\nkey Esc\nwait 20\nkey Up\nkey Up\nkey Enter\n"))
    put("cmf", "signature-only", b"CTMF")
    put("cmf", "cut-in-the-events", bytes(cmf[:0x38 + 5]))
    far = bytearray(cmf)
    struct.pack_into("<H", far, 6, 0x7000)
    put("cmf", "instruments-past-the-end", bytes(far))
    put("config", "sound-blaster-dma-5", "PC_SB=220 5 5\n")
    put("config", "sound-blaster-over-the-pic", "PC_SB=20 5 1\n")
    wav = b"RIFF" + struct.pack("<I", 36 + 64) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 11025, 11025, 1, 8)
    wav += b"data" + struct.pack("<I", 64) + bytes(range(0, 256, 4))
    put("wav", "short-tone", wav)
    put("ssv", "every-command", "INTRO\\\r\nLOAD PICTURE\r\nstudio.obr\r\n0\r\n0\r\nSET DELAY\r\n5\r\n0\r\n"
        "LOAD PALETTE\r\nstudio.ssp\r\nLOAD SOUND\r\nuder.wav\r\n3\r\nPLAY SOUND\r\n3\r\nCHANGE COLOR\r\n7\r\n"
        "COLOR PALETTE\r\n10\r\n20\r\n30\r\nSHOW PICTURES\r\nCLEAR PICTURE\r\nhluk\r\nSHOW PICTURES\r\n")

    # MIDI files and instrument banks for the midi verb.
    def smf(fmt, division, tracks):
        out = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
        for t in tracks:
            body = bytes(t) + b"\x00\xFF\x2F\x00"
            out += b"MTrk" + struct.pack(">I", len(body)) + body
        return out
    tempo = [0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 96, 0xFF, 0x51, 3, 0x04, 0x93, 0xE0]
    melody = [0, 0xC0, 5, 0, 0x90, 60, 100, 24, 64, 90, 24, 0x80, 60, 0, 0, 64, 0, 0, 0xE0, 0, 0x50,
              0, 0xB0, 64, 127, 0, 0xB0, 10, 64, 10, 0xB0, 123, 0]
    drums = [0, 0x99, 36, 100, 12, 0x89, 36, 0, 0, 0x99, 42, 80, 12, 42, 0, 0, 0xF0, 2, 0x7E, 0xF7]
    put("midi", "type-1-tempo-melody-drums", smf(1, 96, [tempo, melody, drums]))
    put("midi", "type-0-running-status", smf(0, 480, [melody]))
    put("midi", "smpte-division", smf(0, 0xE728, [melody]))
    put("midi", "cut-in-a-track", smf(1, 96, [tempo, melody])[:40])
    ibk = b"IBK\x1A" + bytes(range(16)) * 128 + b"name\0\0\0\0\0" * 128
    put("bank", "ibk", ibk)
    put("bank", "sbi", b"SBI\x1A" + b"piano".ljust(32, b"\0") + bytes(range(16)))
    put("bank", "genmidi-cut", b"#OPL_II#" + bytes(100))
    put("bank", "wad-with-genmidi", b"PWAD" + struct.pack("<ii", 1, 12 + 8) + b"#OPL_II#" +
        struct.pack("<ii", 12, 8) + b"GENMIDI\0")


if __name__ == "__main__":
    main()
