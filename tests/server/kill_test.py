#!/usr/bin/python3
"""Kills `vurshell serve` with SIGKILL at random moments while clients answer, starts it again on
the same database, and checks that every acknowledged answer is stored and every consultation goes
on to the results an uninterrupted consultation with the same answers gives.

usage: kill_test.py VURSHELL EXAMPLES_DIR
"""
import http.client
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

vurshell, examples = sys.argv[1:3]
work = tempfile.mkdtemp(prefix="vur-kill-")
db = os.path.join(work, "c.sqlite")
rule_sets = ["car.rul", "loan.rul"]
# Scripted answers: a certainty or a word for a node, a number for a variable.
ANSWERS = {"стартер крутит": "нет", "фары горят": "0.3", "есть запах бензина": "да",
           "были просрочки": "нет", "постоянная работа": "да",
           "платеж": 30, "доход": 100, "кредит": 50, "залог": 100}
CLIENTS = 8
KILLS = 6
random.seed(int(os.environ.get("VUR_KILL_SEED", "19")))


class Server:
    def __init__(self):
        self.process = None
        self.port = None
        self.lock = threading.Lock()

    def start(self):
        self.process = subprocess.Popen(
            [vurshell, "serve"] + [os.path.join(examples, r) for r in rule_sets] +
            ["--listen", "127.0.0.1:0", "--db", db], stdout=subprocess.PIPE, text=True, cwd=work)
        line = self.process.stdout.readline()
        assert line.startswith("vurshell serve: http://"), line
        with self.lock:
            self.port = int(line.rsplit(":", 1)[1].strip().rstrip("/"))

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()


server = Server()


def call(method, path, body=None):
    """The reply (status, JSON), or None when the server was not there to answer."""
    with server.lock:
        port = server.port
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        c.request(method, path, body=None if body is None else json.dumps(body),
                  headers={"Content-Type": "application/json"})
        r = c.getresponse()
        data = json.loads(r.read())
        c.close()
        return r.status, data
    except (OSError, http.client.HTTPException, ValueError):
        return None


def input_for(need):
    if need["type"] == "question":
        return {"answer": ANSWERS.get(need["node"], "да")}
    if need["type"] == "variable":
        return {"value": ANSWERS.get(need["name"], 1)}
    return {"next": True}


def until_ok(method, path, body=None):
    for _ in range(400):
        reply = call(method, path, body)
        if reply is not None and reply[0] < 500:
            return reply
        time.sleep(0.025)
    raise RuntimeError("the server never came back for %s %s" % (method, path))


failures = []
results = {}        # rule set -> the results of a consultation no kill interrupted
finished = []       # (rule set, results)
acknowledged = {}   # id -> the inputs acknowledged, in order
stop_clients = threading.Event()


def consult(rule_set, record=True):
    status, doc = until_ok("POST", "/api/consultations", {"rule_set": rule_set})
    assert status == 201, doc
    cid = doc["id"]
    acknowledged[cid] = []
    while doc["status"] == "open":
        given = dict(input_for(doc["need"]), step=doc["step"])
        reply = call("POST", "/api/consultations/%s/answer" % cid, given)
        if reply is not None and reply[0] == 200:
            acknowledged[cid].append(given)
            doc = reply[1]
            continue
        # Refused (409: the answer was stored but its reply was lost) or no server: ask again.
        status, doc = until_ok("GET", "/api/consultations/" + cid)
        if status != 200:
            failures.append("consultation %s lost: %s" % (cid, doc))
            return
        if doc["step"] < len(acknowledged[cid]):
            failures.append("%s: %d answers acknowledged, %d stored" %
                            (cid, len(acknowledged[cid]), doc["step"]))
            return
        # What the store holds beyond the acknowledged answers is an answer whose reply was lost.
        del acknowledged[cid][doc["step"]:]
        while len(acknowledged[cid]) < doc["step"]:
            acknowledged[cid].append(None)
    if doc["status"] != "finished":
        failures.append("%s ended %s: %s" % (cid, doc["status"], doc.get("error")))
        return
    if record:
        finished.append((rule_set, doc["results"]))
    return doc["results"]


def client(number):
    while not stop_clients.is_set():
        consult(rule_sets[number % len(rule_sets)])


try:
    server.start()
    for r in rule_sets:
        results[r] = consult(r, record=False)
    threads = [threading.Thread(target=client, args=(i,)) for i in range(CLIENTS)]
    for t in threads:
        t.start()
    for _ in range(KILLS):
        time.sleep(random.uniform(0.05, 0.6))
        server.kill()
        time.sleep(random.uniform(0.0, 0.2))
        server.start()
    time.sleep(0.3)
    stop_clients.set()
    for t in threads:
        t.join(timeout=60)
        if t.is_alive():
            failures.append("a client never finished")
    for rule_set, got in finished:
        if got != results[rule_set]:
            failures.append("%s: results %s, uninterrupted %s" % (rule_set, got, results[rule_set]))
    # Every acknowledged answer is in the store, in its place.
    server.kill()
    server.start()
    for cid, given in acknowledged.items():
        status, doc = until_ok("GET", "/api/consultations/" + cid)
        if status != 200 or doc["step"] < len(given):
            failures.append("%s: %d acknowledged, stored %s" % (cid, len(given), doc.get("step")))
    print("%d consultations finished over %d kills, %d answers acknowledged" %
          (len(finished), KILLS, sum(len(g) for g in acknowledged.values())))
    if len(finished) < CLIENTS:
        failures.append("too few consultations finished: %d" % len(finished))
finally:
    stop_clients.set()
    if server.process and server.process.poll() is None:
        server.process.send_signal(signal.SIGTERM)
        try:
            if server.process.wait(timeout=10) != 0:
                failures.append("the server did not end with 0 after SIGTERM")
        except subprocess.TimeoutExpired:
            server.process.kill()
            failures.append("the server did not end after SIGTERM")
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print("FAILED:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
