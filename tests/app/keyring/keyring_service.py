#!/usr/bin/python3
"""Keychain against a real Secret Service: each scenario runs in its own private D-Bus session with
gnome-keyring (session.sh), plants items with python3-secretstorage, runs olvik-probe keyring and checks
what the keyring then holds with secret-tool and secretstorage.

  keyring_service.py PROBE                      every scenario, each in a fresh session
  keyring_service.py --inside SCENARIO PROBE    one scenario, inside a session
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SERVICE, ACCOUNT = "Olvik document key", "documents"
ATTRIBUTES = {"application": "olvik", "service": SERVICE, "account": ACCOUNT}
CANARY = "canary-passphrase-91c4e7"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def probe(probe_path, operation, secret=None):
    ran = subprocess.run([probe_path, "keyring", operation, "--service", SERVICE, "--account", ACCOUNT],
                         input=(secret or "").encode(), capture_output=True, timeout=60)
    err = b"\n".join(l for l in ran.stderr.splitlines() if not l.startswith(b"dbus-daemon"))
    return ran.returncode, ran.stdout.decode(), err.decode()


def items():
    import secretstorage
    connection = secretstorage.dbus_init()
    collection = secretstorage.get_default_collection(connection)
    return list(collection.search_items(ATTRIBUTES)), collection


def plant(secret, content_type="text/plain", label="planted"):
    _, collection = items()
    collection.create_item(label, ATTRIBUTES, secret, replace=False, content_type=content_type)


def scenario(name, probe_path):
    if name == "two-stores":
        for secret in ("first passphrase", "second passphrase"):
            check(probe(probe_path, "store", secret)[0] == 0, "store " + secret)
        listed = subprocess.run(["secret-tool", "search", "--all", "application", "olvik"], capture_output=True)
        text = listed.stdout.decode() + listed.stderr.decode()
        check(text.count("label = Olvik document key") == 1, "one item labelled Olvik document key:\n" + text)
        check("secret = second passphrase" in text, "the item holds the second secret:\n" + text)
        check(probe(probe_path, "load")[1] == "second passphrase\n", "load answers the second")
    elif name == "two-items":
        plant(b"planted one")
        plant(b"planted two")
        found, _ = items()
        check(len(found) == 2, "two planted items")
        first = found[0].get_secret().decode()
        check(probe(probe_path, "load")[1] == first + "\n", "load answers the first in the service's order")
        check(len(items()[0]) == 2, "load leaves both")
        check(probe(probe_path, "delete")[0] == 0, "delete succeeds")
        check(len(items()[0]) == 0, "delete removes both")
    elif name == "not-text":
        plant(b"\xff\xfe")
        status, out, err = probe(probe_path, "load")
        check(status == 1 and err.strip() == "the stored key is not text", "FF FE: " + err)
    elif name == "octet-stream":
        plant("caf\u00e9 passphrase".encode(), content_type="application/octet-stream")
        check(probe(probe_path, "load")[1] == "caf\u00e9 passphrase\n", "octet-stream holding UTF-8 gives its text")
    elif name == "empty":
        check(probe(probe_path, "load")[:2] == (0, "none\n"), "empty keyring loads nothing")
        check(probe(probe_path, "delete")[0] == 0, "delete on an empty keyring succeeds")
        check(probe(probe_path, "set", "twelve chars")[0] == 0, "set stores")
        check(probe(probe_path, "load")[1] == "twelve chars\n", "set stored its text")
    elif name in ("locked", "no-bus"):
        for operation, secret in (("load", None), ("store", CANARY), ("delete", None), ("set", CANARY)):
            status, out, err = probe(probe_path, operation, secret)
            message = err.strip().splitlines()[-1] if err.strip() else ""
            check(status == 1 and message.startswith("Keyring: "), "%s answers Keyring: ..., got %r" % (operation, err))
            check(CANARY not in out + err, operation + " output holds no passphrase")
        status, out, err = probe(probe_path, "set", CANARY[:8])
        check(err.strip() == "Use at least 12 characters." and CANARY[:8] not in out + err, "short key refused")
    elif name == "load-design":
        # A design written by the independent writer (four lanes, two pages, camera, fonts) loads with
        # the document key held by the keyring; one sealed with another key does not.
        oracle = os.environ["OLVIK_FILE_ORACLE"]
        folder = os.environ["HOME"]
        entries = {
            "document.html": b"<!--olvik--><html><body><div data-page=\"1\">Card</div></body></html>",
            "view.json": b'{"zoom":0.5,"pan_x":-120.25,"pan_y":40.0,"page":1,"canvas":"#101010"}',
            "pages.json": b'["Home","Details"]',
            "fonts/0": b"font bytes",
            "fonts.json": b'[{"family":"Inter","name":"Inter Regular","file":"fonts/0","coverage":[[32,126]]}]',
        }
        arguments = []
        for entry, data in entries.items():
            path = os.path.join(folder, entry.replace("/", "_"))
            open(path, "wb").write(data)
            arguments.append(entry + "=" + path)
        design = os.path.join(folder, "oracle.olvik")
        other = os.path.join(folder, "other.olvik")
        for target, secret in ((design, "the keyring's document key"), (other, "some other document key")):
            written = subprocess.run([sys.executable, oracle, "seal", target, "64,1,4"] + arguments,
                                     input=secret.encode(), capture_output=True)
            check(written.returncode == 0, "the oracle seals " + target)
        check(probe(probe_path, "store", "the keyring's document key")[0] == 0, "store the document key")
        ran = subprocess.run([probe_path, "load", design], capture_output=True, timeout=60)
        out = ran.stdout.decode()
        check(ran.returncode == 0, "load opens the oracle's design: " + ran.stderr.decode())
        for line in ("pages: Home, Details", "page: 1", "camera: zoom 0.5 pan -120.25 40.0", "canvas: #101010",
                     "font: Inter / Inter Regular, 10 bytes, 1 ranges", "key: m=64 t=1 p=4"):
            check(line in out, "load prints %r:\n%s" % (line, out))
        ran = subprocess.run([probe_path, "load", other], capture_output=True, timeout=60)
        err = ran.stderr.decode()
        check(ran.returncode == 1 and "could not open %s: this file can't be opened with that key" % other in err,
              "another key's file: " + err)
    else:
        failures.append("unknown scenario " + name)


SCENARIOS = [("two-stores", None), ("two-items", None), ("not-text", None), ("octet-stream", None),
             ("empty", None), ("locked", "--locked"), ("no-bus", "--no-bus"), ("load-design", None)]


def main(argv):
    if argv[1] == "--inside":
        scenario(argv[2], argv[3])
        for failure in failures:
            print("FAIL %s: %s" % (argv[2], failure))
        return 1 if failures else 0
    status = 0
    for name, flag in SCENARIOS:
        command = [os.path.join(HERE, "session.sh")] + ([flag] if flag else []) + [
            sys.executable, os.path.abspath(__file__), "--inside", name, argv[1]]
        ran = subprocess.run(command, capture_output=True, timeout=180)
        output = ran.stdout.decode()
        print("%s %s" % ("ok  " if ran.returncode == 0 else "FAIL", name))
        if ran.returncode != 0:
            print(output + ran.stderr.decode()[-2000:])
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
