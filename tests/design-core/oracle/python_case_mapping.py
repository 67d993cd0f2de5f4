# Python 3's full case mappings of a text: python3 python_case_mapping.py FILE
# FILE holds UTF-8 text. White space is first treated as white-space: pre treats it (a tab becomes eight
# spaces, a carriage return is dropped), then the text is mapped with str.upper() and str.lower() (the
# latter with the final-sigma rule). Prints Python's Unicode version and a line feed, the upper-case
# text, the byte 0xFF (which UTF-8 never holds) and the lower-case text.
import sys
import unicodedata

with open(sys.argv[1], 'rb') as f:
    text = f.read().decode('utf-8')
text = text.replace('\t', ' ' * 8).replace('\r', '')
out = sys.stdout.buffer
out.write(unicodedata.unidata_version.encode('ascii') + b'\n')
out.write(text.upper().encode('utf-8'))
out.write(b'\xff')
out.write(text.lower().encode('utf-8'))
