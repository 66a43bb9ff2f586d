#!/usr/bin/env python3
"""Writes the EDID corpus of the edid tests: base blocks laid out as monitors of several
makers and versions carry them. Run from this folder; the .bin files are committed."""
import struct


def pnp(code):
    v = 0
    for ch in code:
        v = (v << 5) | (ord(ch) - 0x40)
    return struct.pack(">H", v)


def dtd(clock_khz, ha, hb, hso, hsw, va, vb, vso, vsw, hmm, vmm, flags=0x1E, hbord=0, vbord=0):
    c = clock_khz // 10
    return bytes([
        c & 0xFF, c >> 8,
        ha & 0xFF, hb & 0xFF, ((ha >> 8) << 4) | (hb >> 8),
        va & 0xFF, vb & 0xFF, ((va >> 8) << 4) | (vb >> 8),
        hso & 0xFF, hsw & 0xFF, ((vso & 0xF) << 4) | (vsw & 0xF),
        ((hso >> 8) << 6) | ((hsw >> 8) << 4) | ((vso >> 4) << 2) | (vsw >> 4),
        hmm & 0xFF, vmm & 0xFF, ((hmm >> 8) << 4) | (vmm >> 8),
        hbord, vbord, flags])


def text(tag, s):
    body = s.encode("ascii")
    if len(body) < 13:
        body += b"\n" + b" " * (12 - len(body))
    return bytes([0, 0, 0, tag, 0]) + body


def rng(vmin, vmax, hmin, hmax, clk10, kind=0, extra=b"", offsets=0):
    body = bytes([vmin, vmax, hmin, hmax, clk10, kind])
    if not extra:
        extra = b"\n" + b" " * 6
    return bytes([0, 0, 0, 0xFD, offsets]) + body + extra


def gtf2(start_khz, c, m, k, j):
    return bytes([0, start_khz // 2, c * 2]) + struct.pack("<H", m) + bytes([k, j * 2])


def dummy():
    return bytes([0, 0, 0, 0x10] + [0] * 14)


def std(w, aspect, hz):
    ratio = {"16:10": 0, "4:3": 1, "5:4": 2, "16:9": 3}[aspect]
    return bytes([w // 8 - 31, (ratio << 6) | (hz - 60)])


UNUSED = b"\x01\x01"


def chroma(rx, ry, gx, gy, bx, by, wx, wy):
    v = [round(x * 1024) for x in (rx, ry, gx, gy, bx, by, wx, wy)]
    lo1 = ((v[0] & 3) << 6) | ((v[1] & 3) << 4) | ((v[2] & 3) << 2) | (v[3] & 3)
    lo2 = ((v[4] & 3) << 6) | ((v[5] & 3) << 4) | ((v[6] & 3) << 2) | (v[7] & 3)
    return bytes([lo1, lo2] + [x >> 2 for x in v])


CRT = chroma(0.625, 0.340, 0.285, 0.605, 0.150, 0.065, 0.283, 0.298)
SRGB = chroma(0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290)


def block(vendor, product, serial, week, year, ver, rev, video, hcm, vcm, gamma, feat, chrom,
          est, stds, descs, ext=0):
    assert len(descs) == 4 and all(len(d) == 18 for d in descs)
    stds = list(stds) + [UNUSED] * (8 - len(stds))
    b = (b"\x00\xff\xff\xff\xff\xff\xff\x00" + pnp(vendor) + struct.pack("<HI", product, serial) +
         bytes([week, year - 1990, ver, rev,
                video, hcm, vcm, gamma, feat]) + chrom + bytes(est) + b"".join(stds) +
         b"".join(descs) + bytes([ext]))
    assert len(b) == 127, len(b)
    return b + bytes([(-sum(b)) & 0xFF])


D1024_75 = (78750, 1024, 288, 16, 96, 768, 32, 1, 3)
D1280_85 = (157500, 1280, 448, 64, 160, 1024, 48, 1, 3)
D1600_75 = (202500, 1600, 560, 64, 192, 1200, 50, 1, 3)
D1280_60 = (108000, 1280, 408, 48, 112, 1024, 42, 1, 3)
D800_85 = (56250, 800, 248, 32, 64, 600, 31, 1, 3)
D1920I = (74250, 1920, 280, 88, 44, 540, 22, 2, 5)

corpus = {
    # An early multisync: 1.0, only established timings and one detailed timing.
    "sony-cpd-1.0.bin": block("SNY", 0x0290, 0x00012345, 12, 1995, 1, 0, 0x0E, 32, 24, 120, 0xE0 | 0x08,
                              CRT, [0x21, 0x08, 0x00],
                              [std(1024, "4:3", 60), std(640, "4:3", 85)],
                              [dtd(*D1024_75, 320, 240, flags=0x18), text(0xFF, "5412345"),
                               rng(50, 120, 30, 70, 10), text(0xFC, "CPD-15SF")]),
    # 1.1 with composite sync on green, a 1:1-or-16:10 standard timing and the serial text.
    "nec-multisync-1.1.bin": block("NEC", 0x1560, 0, 30, 1997, 1, 1, 0x0F, 33, 25, 140, 0xE8,
                                   CRT, [0xAD, 0xCE, 0x80],
                                   [std(1024, "4:3", 85), std(1280, "5:4", 60), std(800, "4:3", 85),
                                    std(1152, "4:3", 75), std(1280, "16:10", 60)],
                                   [dtd(*D1280_60, 330, 250, flags=0x1E), rng(55, 160, 31, 85, 14),
                                    text(0xFC, "MultiSync P750"[:13]), text(0xFF, "8X102345J")]),
    # 1.2, week unknown (0), a 0xFE text and the IBM maker code.
    "ibm-p70-1.2.bin": block("IBM", 0x2048, 0x00001F2A, 0, 1999, 1, 2, 0x0E, 32, 24, 125, 0xEA,
                             CRT, [0x25, 0x4B, 0x00],
                             [std(1280, "5:4", 75), std(1024, "4:3", 85), std(1600, "4:3", 75)],
                             [dtd(*D1280_85, 320, 240), text(0xFE, "P70 COLOR"), rng(48, 160, 30, 96, 23),
                              text(0xFC, "IBM P70")]),
    # 1.3 with continuous frequency and a GTF secondary curve, a 0xFA standard-timing descriptor.
    "viewsonic-g90-1.3-gtf.bin": block("VSC", 0x5A1F, 0x01010101, 29, 2003, 1, 3, 0x0E, 36, 27, 120, 0xEB,
                                       CRT, [0xFF, 0xEF, 0x80],
                                       [std(1280, "5:4", 85), std(1600, "4:3", 60), std(1024, "4:3", 85),
                                        std(800, "4:3", 85), std(1280, "16:10", 60)],
                                       [dtd(*D1280_85, 360, 270), rng(50, 160, 30, 97, 23, 2, gtf2(60, 40, 600, 128, 20)),
                                        text(0xFC, "G90fB"),
                                        bytes([0, 0, 0, 0xFA, 0]) + std(1400, "4:3", 75) + std(1152, "4:3", 85)
                                        + UNUSED * 4 + b"\n"]),
    # 1.3 with an interlaced detailed timing (a 1080i mode) and separate sync.
    "sun-gdm-1.3-interlaced.bin": block("SUN", 0x0568, 0x0009A7F1, 44, 2001, 1, 3, 0x0E, 40, 30, 120, 0xEA,
                                        CRT, [0x21, 0x08, 0x80],
                                        [std(1280, "5:4", 76), std(1152, "4:3", 66)],
                                        [dtd(*D1600_75, 400, 300), dtd(*D1920I, 400, 225, flags=0x9E),
                                         rng(48, 160, 30, 107, 23), text(0xFC, "GDM-5410")]),
    # 1.4 analog with a CVT range descriptor and established timings III.
    "samsung-957-1.4-cvt.bin": block("SAM", 0x01C7, 0x4A343530, 18, 2008, 1, 4, 0x0E, 36, 27, 120, 0xEB,
                                     CRT, [0x25, 0xEF, 0x80],
                                     [std(1280, "5:4", 85), std(1600, "4:3", 75), std(1280, "16:10", 60)],
                                     [dtd(*D1600_75, 360, 270),
                                      rng(50, 160, 30, 110, 24, 4, bytes([0x11, 0x0C, 0xC8, 0xE0, 0x08, 0xA0, 85])),
                                      text(0xFC, "SyncMaster"),
                                      bytes([0, 0, 0, 0xF7, 0, 0x0A, 0x7F, 0x0F, 0, 0, 0] + [0] * 7)]),
    # 1.4 with a model year instead of a date of manufacture.
    "lg-flatron-1.4-model-year.bin": block("GSM", 0x4B1E, 0, 0xFF, 2004, 1, 4, 0x0E, 35, 26, 120, 0xEA,
                                           CRT, [0x21, 0x08, 0x00],
                                           [std(1280, "5:4", 60), std(1024, "4:3", 85)],
                                           [dtd(*D1280_60, 352, 264), rng(50, 160, 30, 96, 23, 1, b"\n" + b" " * 6),
                                            text(0xFC, "FLATRON 795FT"), text(0xFF, "404UX01234")]),
    # 1.4 digital: 8 bits per colour, DisplayPort, sRGB.
    "dell-digital-1.4.bin": block("DEL", 0xA0B3, 0x31304C43, 5, 2012, 1, 4, 0xA5, 53, 30, 120, 0x2E,
                                  SRGB, [0x00, 0x00, 0x00],
                                  [std(1920, "16:9", 60), std(1280, "5:4", 60)],
                                  [dtd(148500, 1920, 280, 88, 44, 1080, 45, 4, 5, 531, 299, flags=0x1E),
                                   text(0xFF, "CN0H123456"), text(0xFC, "DELL U2412M"),
                                   rng(56, 76, 30, 83, 17, 1, b"\n" + b" " * 6)]),
    # 1.3 with no descriptor filled: every slot a dummy.
    "blank-descriptors-1.3.bin": block("ACR", 0x0001, 0, 1, 2000, 1, 3, 0x0E, 30, 23, 120, 0xE8,
                                       CRT, [0x21, 0x08, 0x00], [],
                                       [dummy(), dummy(), dummy(), dummy()]),
}

for name, data in corpus.items():
    with open(name, "wb") as f:
        f.write(data)
