"""LoTW's upload check, run from a test: the record checks of TrustedQSL's
signing library (Debian's trustedqsl ships /usr/lib/trustedqsl/libtqsllib.so
without headers; the declarations below are those of the public tqsllib
headers, tqsllib.h and tqslconvert.h, and `nm -D` on the library shows every
one of these names).

The signer reads an ADIF file record by record (tqsl_getConverterGABBI) and
checks each record before it looks for a callsign certificate: the fields it
needs, the date and time, the call's shape, the mode and the band. Begun with
no certificate and with the station-location checks off (TQSL_LOC_IGNORE), it
reports for every record that passes those checks "no certificate"
(TQSL_CERT_NOT_FOUND) instead of signing it, and for every other record the
error the TrustedQSL application shows its user. So no certificate, key or
network is needed. (With the location checks on and no certificate the
library dereferences an unset entity name and crashes.)

  int tqsl_init(void);
  int tqsl_getVersion(int *major, int *minor);
  int tqsl_getConfigVersion(int *major, int *minor);
  int tqsl_beginADIFConverter(tQSL_Converter *conv, const char *filename,
                              tQSL_Cert *certs, int ncerts, tQSL_Location loc);
  int tqsl_setConverterQTHDetails(tQSL_Converter conv, int logverify);
  const char *tqsl_getConverterGABBI(tQSL_Converter conv);
  int tqsl_getConverterLine(tQSL_Converter conv, int *lineno);
  int tqsl_endConverter(tQSL_Converter *conv);
  const char *tqsl_getErrorString(void);
  int tqsl_getNumMode(int *n);  int tqsl_getMode(int i, const char **mode, const char **group);
  int tqsl_getNumBand(int *n);  int tqsl_getBand(int i, const char **name, const char **spectrum,
                                                 int *low, int *high);
  int tqsl_getADIFMode(const char *adif_item, char *mode, int nmode);
  extern int tQSL_Error;        (tqslerrno.h: 0 none, 3 ADIF, 4 custom text,
                                 22 invalid date, 28 invalid time, 33 no certificate)
"""
import atexit
import ctypes
import os
import re
import shutil
import subprocess
import tempfile

LIBRARY = "/usr/lib/trustedqsl/libtqsllib.so"
TQSL_LOC_IGNORE = 0
TQSL_NO_ERROR = 0
TQSL_CERT_NOT_FOUND = 33


class Unavailable(Exception):
    pass


class Signer:
    """One loaded library; its converter state is per file."""

    def __init__(self):
        if not os.path.exists(LIBRARY):
            raise Unavailable(LIBRARY + " is missing (apt-get install trustedqsl)")
        # The library keeps its working files under TQSLDIR (default ~/.tqsl).
        self.home = tempfile.mkdtemp(prefix="korvel-tqsl-")
        atexit.register(shutil.rmtree, self.home, True)
        os.environ["TQSLDIR"] = self.home
        lib = ctypes.CDLL(LIBRARY)
        lib.tqsl_getConverterGABBI.restype = ctypes.c_char_p
        lib.tqsl_getErrorString.restype = ctypes.c_char_p
        lib.tqsl_beginADIFConverter.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_char_p,
                                                ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
        lib.tqsl_getConverterGABBI.argtypes = [ctypes.c_void_p]
        lib.tqsl_setConverterQTHDetails.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.tqsl_getConverterLine.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        lib.tqsl_endConverter.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        lib.tqsl_getADIFMode.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
        if lib.tqsl_init() != 0:
            raise Unavailable("tqsl_init failed: %s" % lib.tqsl_getErrorString().decode())
        self.lib = lib
        self.error = ctypes.c_int.in_dll(lib, "tQSL_Error")

    def version(self):
        major, minor = ctypes.c_int(), ctypes.c_int()
        self.lib.tqsl_getVersion(ctypes.byref(major), ctypes.byref(minor))
        cmajor, cminor = ctypes.c_int(), ctypes.c_int()
        self.lib.tqsl_getConfigVersion(ctypes.byref(cmajor), ctypes.byref(cminor))
        package = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "trustedqsl"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        return "trustedqsl %s (tqsllib %d.%d, configuration %d.%d)" % (
            package or "?", major.value, minor.value, cmajor.value, cminor.value)

    def modes(self):
        """The modes LoTW takes (its GABBI names) and the ADIF modes the signer
        maps onto them."""
        n = ctypes.c_int()
        self.lib.tqsl_getNumMode(ctypes.byref(n))
        names = []
        for i in range(n.value):
            mode, group = ctypes.c_char_p(), ctypes.c_char_p()
            self.lib.tqsl_getMode(i, ctypes.byref(mode), ctypes.byref(group))
            names.append(mode.value.decode())
        return names

    def adif_mode(self, mode):
        """The LoTW mode an ADIF mode is mapped to, or None."""
        buf = ctypes.create_string_buffer(256)
        if self.lib.tqsl_getADIFMode(mode.encode(), buf, len(buf)) != 0:
            return None
        return buf.value.decode()

    def bands(self):
        n = ctypes.c_int()
        self.lib.tqsl_getNumBand(ctypes.byref(n))
        names = []
        for i in range(n.value):
            name, spectrum, low, high = (ctypes.c_char_p(), ctypes.c_char_p(), ctypes.c_int(),
                                         ctypes.c_int())
            self.lib.tqsl_getBand(i, ctypes.byref(name), ctypes.byref(spectrum), ctypes.byref(low),
                                  ctypes.byref(high))
            names.append(name.value.decode())
        return names

    def check_file(self, path):
        """{line: (ok, reason)} for the ADIF file at path, by the line on which
        the signer's verdict on a record falls (one record per line in our
        output). ok is True when the record passed every record check."""
        conv = ctypes.c_void_p()
        if self.lib.tqsl_beginADIFConverter(ctypes.byref(conv), path.encode(), None, 0, None):
            raise Unavailable("tqsl_beginADIFConverter: %s" % self.lib.tqsl_getErrorString().decode())
        self.lib.tqsl_setConverterQTHDetails(conv, TQSL_LOC_IGNORE)
        verdicts = {}
        try:
            for _ in range(10 ** 6):
                self.error.value = TQSL_NO_ERROR
                out = self.lib.tqsl_getConverterGABBI(conv)
                if out is not None:
                    continue  # the identification record, written before any QSO
                code = self.error.value
                if code == TQSL_NO_ERROR:
                    break  # end of file
                reason = self.lib.tqsl_getErrorString().decode(errors="replace")
                line = ctypes.c_int()
                self.lib.tqsl_getConverterLine(conv, ctypes.byref(line))
                # After an ADIF syntax error the signer reports the same
                # record again: its first verdict is the one the user sees.
                if line.value not in verdicts:
                    verdicts[line.value] = (code == TQSL_CERT_NOT_FOUND,
                                            "" if code == TQSL_CERT_NOT_FOUND else reason)
        finally:
            self.lib.tqsl_endConverter(ctypes.byref(conv))
        return verdicts


def grant_q_block(adi):
    """The ADIF bytes with each call's leading Q made K: the signer refuses
    every call of the unallocated Q block, and with it granted shows what it
    refuses besides."""
    return re.sub(rb"(<call:\d+(?::[A-Za-z])?>)[Qq]", rb"\1K", adi, flags=re.IGNORECASE)
