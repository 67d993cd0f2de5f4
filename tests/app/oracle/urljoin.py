#!/usr/bin/python3
"""RFC 3986 reference resolution as Python's urllib.parse.urljoin does it, for the capture's oracle.

Reads a JSON list of [base, reference] pairs on standard input and prints the JSON list of the
urljoin(base, reference) results.
"""
import json
import sys
from urllib.parse import urljoin

pairs = json.load(sys.stdin)
json.dump([urljoin(base, reference) for base, reference in pairs], sys.stdout)
