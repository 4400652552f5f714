#!/usr/bin/env python3
"""Runs bench_video of two builds side by side, case by case, each run on a private Xvfb, and
prints their figures in one table.

    video_side_by_side.py --before BUILD/bench/e2e/bench_video --after build/bench/e2e/bench_video
        [--cases still,photo,texture,typing] [--seconds 120] [--threads 2] [--ocr models/ocr-test]
"""
import argparse
import json
import os
import subprocess
import sys


def run_on_own_display(binary, args, display):
    # Xvfb writes the display's number to the pipe once it takes connections.
    ready_r, ready_w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                             "-displayfd", str(ready_w)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(ready_w,))
    os.close(ready_w)
    try:
        with os.fdopen(ready_r) as ready:
            if not ready.readline().strip():
                raise RuntimeError(f"Xvfb :{display} did not start")
        env = dict(os.environ, DISPLAY=f":{display}")
        out = subprocess.run([binary] + args, env=env, capture_output=True, text=True, check=True)
        return json.loads([line for line in out.stdout.splitlines() if line.startswith("{")][-1])
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--before", required=True)
    ap.add_argument("--after", required=True)
    ap.add_argument("--cases", default="still,photo,texture,typing")
    ap.add_argument("--seconds", default="120")
    ap.add_argument("--threads", default="2")
    ap.add_argument("--ocr", default="models/ocr-test")
    ap.add_argument("--display", type=int, default=171)
    a = ap.parse_args()
    rows = []
    for case in a.cases.split(","):
        args = ["--case", case, "--seconds", a.seconds, "--threads", a.threads, "--ocr", a.ocr]
        for name, binary in (("before", a.before), ("after", a.after)):
            r = run_on_own_display(binary, args, a.display)
            r["build"] = name
            rows.append(r)
            print(json.dumps(r), file=sys.stderr, flush=True)
    head = ("case", "build", "cpu s/min", "cores", "cues", "exact", "wrong", "missed", "spurious", "median ms", "p90 ms")
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in rows:
        print(f"| {r['case']} | {r['build']} | {r['cpu_s_per_min']:.1f} | {r['cores']:.2f} | {r['cues']} | {r['exact']} | "
              f"{r['wrong']} | {r['missed']} | {r['spurious']} | {r['latency_median_ms']:.0f} | {r['latency_p90_ms']:.0f} |")


if __name__ == "__main__":
    main()
