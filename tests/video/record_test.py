#!/usr/bin/env python3
"""PC_VIDEO on the tour: the lossless recording holds every snapped screen exactly and
the mix of the sound captures, the small one is the same on every run, ffprobe reads
its length and 4:3 shape and Chromium plays it; the preview of the intro script.

Usage: record_test.py BUILD SOURCE
"""
import array
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image

build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
frontend = os.path.join(build, "bin", "frontend")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run_tour(work, name, script, env):
    stage = os.path.join(work, name)
    shutil.copytree(os.path.join(build, "demo"), stage)
    for f in os.listdir(stage):
        if f.lower() == "korvanda.cfg":
            os.remove(os.path.join(stage, f))
    e = {k: v for k, v in os.environ.items() if not k.startswith("PC_")}
    e.update(PC_INPUT=script, PC_DISPLAY="headless", PC_AUDIO="0", PC_TEXT="none", PC_DRIVE_C=stage, **env)
    r = subprocess.run([frontend], cwd=stage, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    check(r.returncode == 0 and not r.stderr, f"the tour recorded into {name} ends cleanly: {r.stderr.strip()}")
    return stage


def frames(video, width, height):
    """Every frame as it was written (no frame rate imposed), as RGB bytes."""
    p = subprocess.Popen(["ffmpeg", "-v", "error", "-i", video, "-map", "0:v", "-fps_mode", "passthrough",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE)
    size = width * height * 3
    while True:
        b = p.stdout.read(size)
        if len(b) < size:
            break
        yield b
    p.wait()


def wav_data(path):
    d = open(path, "rb").read()
    return d[44:44 + struct.unpack_from("<I", d, 40)[0]]


def levels(samples):
    """The levels a signal steps through, silence and repeats left out."""
    out = []
    for v in samples:
        if v and (not out or out[-1] != v):
            out.append(v)
    return out


def probe(video):
    r = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", video],
                       capture_output=True, text=True)
    return json.loads(r.stdout)


def chromium_title(url, wait=45):
    """The page's title once it says how the video went, through the debugging pipe."""
    r3, w3 = os.pipe()
    r4, w4 = os.pipe()
    # Chromium reads its commands from descriptor 3 and answers on 4.
    p = subprocess.Popen(["sh", "-c", 'exec chromium --headless --no-sandbox --mute-audio --remote-debugging-pipe '
                          '--autoplay-policy=no-user-gesture-required "$0" 3<&%d 4>&%d' % (r3, w4), url],
                         pass_fds=(r3, w4), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    os.close(r3)
    os.close(w4)
    out = os.fdopen(w3, "wb")
    state = {"buf": b"", "id": 0}

    def call(method, params=None, session=None):
        state["id"] += 1
        msg = {"id": state["id"], "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        out.write(json.dumps(msg).encode() + b"\0")
        out.flush()
        while True:
            while b"\0" not in state["buf"]:
                chunk = os.read(r4, 65536)
                if not chunk:
                    raise RuntimeError("chromium ended")
                state["buf"] += chunk
            m, state["buf"] = state["buf"].split(b"\0", 1)
            m = json.loads(m)
            if m.get("id") == state["id"]:
                return m.get("result", {})

    try:
        page = next(t for t in call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        session = call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
        end = time.time() + wait
        title = ""
        while time.time() < end:
            title = call("Runtime.evaluate", {"expression": "document.title", "returnByValue": True},
                         session)["result"].get("value", "")
            if title.startswith(("played", "error")):
                break
            time.sleep(0.3)
        return title
    finally:
        p.kill()
        p.wait()
        os.close(r4)


work = tempfile.mkdtemp(prefix="korvanda-video-")
try:
    # The tour with a snap after each F10: the program's screenshots are drawn from its
    # own palette, the snaps are the screen itself.
    script = os.path.join(work, "tour.pcinput")
    lines, shot = [], 0
    for line in open(os.path.join(source, "scripts", "tour.pcinput")):
        lines.append(line)
        if line.strip() == "key F10":
            lines.append(f"snap shot{shot:02}.bmp\n")
            shot += 1
    open(script, "w").write("".join(lines))
    mkv = os.path.join(work, "tour.mkv")
    stage = run_tour(work, "lossless", script, {"PC_VIDEO": mkv, "PC_FM_WAV": os.path.join(work, "fm.wav"),
                                                "PC_DAC_WAV": os.path.join(work, "dac.wav")})
    info = probe(mkv)
    video = next(s for s in info["streams"] if s["codec_type"] == "video")
    audio = next(s for s in info["streams"] if s["codec_type"] == "audio")
    check(video["codec_name"] == "ffv1" and audio["codec_name"] == "flac", "FFV1 and FLAC in the .mkv")
    w, h = video["width"], video["height"]
    check((w, h) == (640, 400) and video["sample_aspect_ratio"] == "5:6" and video["display_aspect_ratio"] == "4:3",
          f"the machine's 640 x 400 shown at 4:3 ({w}x{h}, {video['sample_aspect_ratio']})")
    seen = {hashlib.sha1(f).digest() for f in frames(mkv, w, h)}
    snaps = sorted(f for f in os.listdir(stage) if f.startswith("shot") or f.startswith("ss-"))
    check(len(snaps) == 19, f"19 snaps taken ({len(snaps)})")
    for name in snaps:
        im = Image.open(os.path.join(stage, name)).convert("RGB")
        small = im.size != (w, h)
        if small:
            im = im.resize((w, h), Image.NEAREST)  # the VGA screens, in the stream's size
        check(hashlib.sha1(im.tobytes()).digest() in seen,
              f"{name} is a frame of the video{' (doubled)' if small else ''}")
    track = array.array("h", subprocess.run(["ffmpeg", "-v", "error", "-i", mkv, "-map", "0:a", "-f", "s16le", "-"],
                                            capture_output=True).stdout)
    fm = array.array("h", wav_data(os.path.join(work, "fm.wav")))
    dac = wav_data(os.path.join(work, "dac.wav"))
    check(len(track) == len(fm), f"the sound track is as long as the FM capture ({len(track)}, {len(fm)})")
    # The DSP at half level over the FM chip: what is left over the FM capture steps
    # through the DAC capture's bytes.
    rest = levels(track[i] - fm[i] for i in range(min(len(track), len(fm))))
    check(rest == levels((b - 128) * 128 for b in dac) and len(rest) > 1000,
          f"the sound track is the mix of the DAC and FM captures ({len(rest)} levels)")

    # The small form, twice: the same bytes, 4:3, as long as the lossless one.
    webm = [os.path.join(work, f"tour{i}.webm") for i in (1, 2)]
    for i, path in enumerate(webm):
        run_tour(work, f"small{i}", os.path.join(source, "scripts", "tour.pcinput"), {"PC_VIDEO": path})
    check(open(webm[0], "rb").read() == open(webm[1], "rb").read(), "the .webm is the same on every run")
    small = probe(webm[0])
    v = next(s for s in small["streams"] if s["codec_type"] == "video")
    a = next(s for s in small["streams"] if s["codec_type"] == "audio")
    check(v["codec_name"] == "vp9" and a["codec_name"] == "opus", "VP9 and Opus in the .webm")
    # WebM keeps the display size in whole pixels: 533 x 400.
    num, den = map(int, v["display_aspect_ratio"].split(":"))
    check(abs(num / den - 4 / 3) < 0.005, f"the .webm is flagged 4:3 ({v['display_aspect_ratio']})")
    length, lossless = float(small["format"]["duration"]), float(info["format"]["duration"])
    check(abs(length - lossless) < 0.05 and length > 25, f"ffprobe reads its length ({length} s, {lossless} s)")
    check(os.path.getsize(webm[0]) * 20 < os.path.getsize(mkv), "the .webm is small")

    # A name of another kind, or in no folder, stops the machine before it starts.
    for bad in ("tour.avi", "no-folder/tour.mkv"):
        r = subprocess.run([frontend], cwd=work, env={"PATH": os.environ["PATH"], "PC_VIDEO": os.path.join(work, bad)},
                           capture_output=True, text=True)
        check(r.returncode == 1 and "PC_VIDEO" in r.stderr and "a .mkv or .webm file" in r.stderr,
              f"PC_VIDEO={bad} is refused: {r.stderr.strip()}")

    # The intro's preview holds the intro's three snapped screens of the tour.
    assets = os.path.join(build, "bin", "korvanda-assets")
    if os.path.exists(assets):
        folder = os.path.join(work, "preview")
        shutil.copytree(os.path.join(build, "demo"), folder)
        for f in os.listdir(folder):
            if f.lower() == "korvanda.cfg":
                os.remove(os.path.join(folder, f))

        def contents():
            return {os.path.relpath(os.path.join(d, f), folder): open(os.path.join(d, f), "rb").read()
                    for d, _, names in os.walk(folder) for f in names}
        before = contents()
        intro = os.path.join(work, "intro.mkv")
        r = subprocess.run([assets, "preview", os.path.join(folder, "intro.ssv"), "-o", intro],
                           capture_output=True, text=True, env={"PATH": os.environ["PATH"]})
        check(r.returncode == 0 and os.path.exists(intro), f"the intro's preview is made: {r.stderr.strip()}")
        check(contents() == before, "the script's folder is left as it was (no korvanda.cfg written)")
        if os.path.exists(intro):
            p = next(s for s in probe(intro)["streams"] if s["codec_type"] == "video")
            shown = {hashlib.sha1(f).digest() for f in frames(intro, p["width"], p["height"])}
            for name in ("shot00.bmp", "shot01.bmp", "shot02.bmp"):
                im = Image.open(os.path.join(stage, name)).convert("RGB").resize((p["width"], p["height"]))
                check(hashlib.sha1(im.tobytes()).digest() in shown, f"the preview shows the tour's {name}")
    else:
        print("skip korvanda-assets is not built")

    if shutil.which("chromium"):
        page = os.path.join(work, "page.html")
        open(page, "w").write(
            "<!doctype html><title>waiting</title><video id=v src='tour1.webm' muted autoplay></video><script>"
            "const v = document.getElementById('v');"
            "v.addEventListener('timeupdate', () => { if (v.currentTime > 2) document.title = "
            "'played ' + v.duration.toFixed(1) + ' ' + v.videoWidth + 'x' + v.videoHeight; });"
            "v.addEventListener('error', () => { document.title = 'error ' + v.error.code; });</script>")
        title = chromium_title("file://" + page)
        check(title == f"played {length:.1f} 640x480", f"Chromium plays it, 4:3 ({title})")
    else:
        print("skip Chromium is not installed")
finally:
    shutil.rmtree(work, ignore_errors=True)

print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
