#!/usr/bin/env python3
"""libspoolcore.so called from Python through its exported names alone.

Usage: exported_names_test.py LIBSPOOLCORE [--protocols-as-nobody]
PELLANOR_ROOT names a private state root (emptied first); PELLANOR_REG, when it names the
registry tool, lets the test import the set-up and read the protocols as an unprivileged user.
"""

import contextlib
import ctypes
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from ctypes import POINTER, Structure, byref, c_char_p, c_uint8, c_uint32, c_void_p, c_int32

LIBRARY = None
SETUP_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup", "pellanor-machine.reg")
API_VERSION = 0x00010000
SUCCESS, MORE_DATA, FAILURE, BAD_KIND = 0, 1, 2, 3
ADD, DELETE = 3, 1

EXPORTS = [
    "qsaInitialize", "qsaDeInitialize", "qsaSetUserSid", "qsaGetBasePath",
    "qsaGetTMMessage", "qsaGetUIMessage", "qsaGetSLPMessage", "qsaGetDoSetupWizMessage",
    "qsaGetDoVPWizMessage", "qsaTrace", "qsaDbgError",
    "qsaEnumQueues", "qsaEnumDestinations", "qsaEnumTxformations", "qsaEnumFileAssocs",
    "qsaEnumHosts", "qsaEnumProtocols", "qsaEnumJobs",
    "qsaModQueue", "qsaModDestination", "qsaModFileAssoc", "qsaModHost",
    "qsaGetNewIdent", "qsaFindObject",
    "qsaAddJobEx", "qsaAddJob", "qsaAddJobErr", "qsaDeleteJob", "qsaSetJobDynamic", "qsaGetJobDynamic",
    "qsaSetJobStatus", "qsaGetJobStatus", "qsaReprintJob", "qsaCancelJob", "qsaDoTxformations",
    "qsaTMGetJobs", "qsaTMGetJob",
    "qsaIsTMRunning", "qsaEnumProcs", "qsaStartupTM", "qsaStartupTMHKLM", "qsaSetTaskManImpersonation",
    "qsaSetTMHwnd", "qsaHasTxformations", "qsaGetSidQidFromPrinter", "qsaSetPortNm", "qsaGetPortNm",
    # Not in spoolcore.h: for our own programs only (spoolcore/private/status_batch.h,
    # spoolcore/private/box_provider.h, spoolcore/private/job_submission.h,
    # spoolcore/private/tm_job_reading.h, spoolcore/private/printer_map_reason.h,
    # spoolcore/private/store_lock_wait.h and spoolcore/private/job_record_reading.h).
    "qsaSetJobStatusesTogether", "qsaSetBoxProvider", "qsaAddJobCopies", "qsaGetSidQidFromPrinterReason",
    "qsaAddJobsTogether", "qsaTMReadJobs", "qsaSetStoreLockWait", "qsaReadJobRecords",
]


class QueueRecord(Structure):
    _fields_ = [("Id", c_uint32), ("Name", c_char_p), ("CopyCount", c_uint32),
                ("DestinationType", c_uint32), ("PrintOptions", c_uint32), ("Schedule", c_uint32),
                ("IsDynamic", c_uint32), ("Protocol", c_uint32), ("Transformations", c_char_p),
                ("Destinations", c_char_p), ("NameValuePairs", c_char_p)]


class DestinationRecord(Structure):
    _fields_ = [("Id", c_uint32), ("Name", c_char_p), ("Host", c_uint32), ("Protocol", c_uint32),
                ("Port", c_uint32), ("IsDynamic", c_uint32), ("NameValuePairs", c_char_p)]


class HostRecord(Structure):
    _fields_ = [("Id", c_uint32), ("Name", c_char_p), ("Address", c_char_p), ("Timeout", c_uint32)]


class FileAssocRecord(Structure):
    _fields_ = [("Id", c_uint32), ("Pattern", c_char_p), ("Name", c_char_p), ("Queue", c_uint32)]


class ProtocolRecord(Structure):
    _fields_ = [("Id", c_uint32), ("Name", c_char_p), ("NameValueDefs", c_char_p), ("Port", c_uint32)]


def load(path):
    lib = ctypes.CDLL(path)
    lib.qsaInitialize.argtypes = [c_uint32]
    lib.qsaSetUserSid.argtypes = [c_char_p]
    lib.qsaSetUserSid.restype = c_uint8
    lib.qsaGetBasePath.argtypes = [c_char_p, c_uint32]
    lib.qsaGetPortNm.argtypes = [c_char_p, c_uint32]
    lib.qsaDbgError.restype = c_int32
    for name in ["qsaEnumQueues", "qsaEnumDestinations", "qsaEnumTxformations", "qsaEnumFileAssocs",
                 "qsaEnumHosts", "qsaEnumProtocols", "qsaEnumJobs"]:
        getattr(lib, name).argtypes = [c_void_p, c_uint32, POINTER(c_uint32), POINTER(c_uint32)]
    lib.qsaModQueue.argtypes = [c_uint32, POINTER(QueueRecord), c_uint32]
    lib.qsaModHost.argtypes = [c_uint32, POINTER(HostRecord), c_uint32]
    lib.qsaGetNewIdent.argtypes = [c_uint32, POINTER(c_uint32)]
    lib.qsaFindObject.argtypes = [c_uint32, c_uint32]
    lib.qsaFindObject.restype = c_void_p
    return lib


def every_user_can_pass(folder):
    folder = os.path.realpath(folder)
    while True:
        if not os.path.isdir(folder) or not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        if folder == os.path.dirname(folder):
            return True
        folder = os.path.dirname(folder)


@contextlib.contextmanager
def staging_folder():
    """A fresh folder (mode 0711) below the first temporary folder that every user can pass."""
    parent = next(c for c in (os.environ.get("TMPDIR"), "/tmp", "/var/tmp") if c and every_user_can_pass(c))
    with tempfile.TemporaryDirectory(prefix="spoolcore-", dir=parent) as folder:
        os.chmod(folder, 0o711)
        yield folder


def enumerate_kind(function, record_type):
    """The two calls of the protocol; returns (result, records)."""
    needed, count = c_uint32(0), c_uint32(0)
    first = function(None, 0, byref(needed), byref(count))
    if first != MORE_DATA:
        return first, [], None
    buffer = ctypes.create_string_buffer(needed.value)
    second = function(buffer, needed.value, byref(needed), byref(count))
    records = (record_type * count.value).from_buffer(buffer)
    return second, [records[i] for i in range(count.value)], buffer


class ExportedNames(unittest.TestCase):
    def setUp(self):
        self.lib = load(LIBRARY)
        self.assertEqual(self.lib.qsaInitialize(API_VERSION), SUCCESS)

    def tearDown(self):
        self.lib.qsaDeInitialize()

    def test_only_the_qsa_functions_are_exported(self):
        for name in EXPORTS:
            self.assertTrue(hasattr(self.lib, name), name)
        nm = shutil.which("nm")
        if not nm:
            self.skipTest("nm is not installed")
        symbols = subprocess.run([nm, "-D", "--defined-only", LIBRARY], check=True,
                                 capture_output=True, text=True).stdout.split("\n")
        functions = {line.split()[2] for line in symbols if len(line.split()) == 3 and line.split()[1] == "T"}
        self.assertEqual(functions, set(EXPORTS))

    def test_records_keep_their_layout(self):
        self.assertEqual([ctypes.sizeof(t) for t in (QueueRecord, DestinationRecord, HostRecord,
                                                      FileAssocRecord, ProtocolRecord)],
                         [64, 40, 32, 32, 32])

    def test_a_queue_and_a_host_round_trip(self):
        kind_queue, kind_host, kind_file_assoc = 0, 4, 3
        ident = c_uint32(0)
        self.assertEqual(self.lib.qsaGetNewIdent(kind_queue, byref(ident)), SUCCESS)
        self.assertNotIn(ident.value, (0, 0xFFFFFFFF))
        self.assertEqual(self.lib.qsaGetNewIdent(6, byref(ident)), BAD_KIND)

        queue = QueueRecord(Id=ident.value, Name=b"Office", CopyCount=0, Destinations=b"00000001",
                            NameValuePairs=b"LPDAN_queue_name=lp")
        self.assertEqual(self.lib.qsaModQueue(0, byref(queue), ADD), SUCCESS)
        host = HostRecord(Id=7, Name=b"Print Host: 10.0.0.7", Address=b"10.0.0.7", Timeout=300)
        self.assertEqual(self.lib.qsaModHost(0, byref(host), ADD), SUCCESS)

        result, queues, _ = enumerate_kind(self.lib.qsaEnumQueues, QueueRecord)
        self.assertEqual(result, SUCCESS)
        mine = [q for q in queues if q.Id == ident.value]
        self.assertEqual(len(mine), 1)
        self.assertEqual((mine[0].Name, mine[0].CopyCount, mine[0].Transformations, mine[0].NameValuePairs),
                         (b"Office", 1, b"", b"LPDAN_queue_name=lp"))
        result, hosts, _ = enumerate_kind(self.lib.qsaEnumHosts, HostRecord)
        self.assertEqual((result, [(h.Id, h.Address, h.Timeout) for h in hosts]), (SUCCESS, [(7, b"10.0.0.7", 300)]))

        self.assertIsNotNone(self.lib.qsaFindObject(kind_queue, ident.value))
        self.assertIsNone(self.lib.qsaFindObject(kind_file_assoc, ident.value))
        self.assertEqual(self.lib.qsaModHost(7, None, DELETE), SUCCESS)
        self.assertEqual(self.lib.qsaModHost(7, None, DELETE), FAILURE)

    def test_frame_functions(self):
        self.assertEqual(self.lib.qsaTrace(), SUCCESS)
        message = c_uint32(0)
        self.assertEqual(self.lib.qsaGetUIMessage(byref(message)), SUCCESS)
        self.assertTrue(0xC000 <= message.value <= 0xFFFF)
        self.assertEqual(self.lib.qsaSetUserSid(b"S-1-5-18"), 1)
        self.assertEqual(self.lib.qsaSetUserSid(b"../../etc"), 0)
        self.assertEqual(self.lib.qsaSetUserSid(None), 0)
        path = ctypes.create_string_buffer(b"x" * 16)
        self.assertEqual(self.lib.qsaGetBasePath(path, 16), SUCCESS)
        self.assertEqual(path.raw.index(b"\0") < 16, True)

    @unittest.skipUnless(os.geteuid() == 0 and os.access(os.environ.get("PELLANOR_REG", ""), os.X_OK),
                         "needs root and the registry tool")
    def test_an_unprivileged_user_reads_the_protocols_and_the_installation_folder(self):
        tool = os.environ["PELLANOR_REG"]
        with staging_folder() as staged:
            # The checkout may lie where the user nobody cannot go: the library, this script and the
            # state root are handed over in a folder that every user can pass through.
            env = dict(os.environ, PELLANOR_ROOT=os.path.join(staged, "root"))
            os.mkdir(env["PELLANOR_ROOT"], 0o755)
            subprocess.run([tool, "import", SETUP_SCRIPT], check=True, env=env)
            subprocess.run([tool, "set", r"HKLM\Software\Corvane\Pellanor", "TargetDir", "REG_SZ",
                            "/opt/pellanor-test"], check=True, env=env)
            subprocess.run([tool, "set", r"HKLM\Software\Corvane\Pellanor\VirtualPrinterPort", "PortName", "REG_SZ",
                            "Pella"], check=True, env=env)
            library = shutil.copy(LIBRARY, staged)
            script = shutil.copy(os.path.abspath(__file__), staged)
            child = self.run_as_nobody(library, script, env, staged)
        self.assertEqual(child.returncode, 0, child.stdout + child.stderr)
        self.assertEqual(child.stdout.strip(), "1 LPR/LPD 515;2 9100;/opt/pellanor-test;Pella")

    @staticmethod
    def run_as_nobody(library, script, env, folder):
        def become_nobody():
            os.setgid(65534)
            os.setgroups([])
            os.setuid(65534)

        # The system's interpreter: a private one may lie where the unprivileged user cannot go.
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        return subprocess.run([python, script, library, "--protocols-as-nobody"], preexec_fn=become_nobody,
                              env=env, cwd=folder, capture_output=True, text=True)


def protocols_as_nobody():
    """Prints what an unprivileged process reads of the machine-wide configuration."""
    lib = load(LIBRARY)
    if lib.qsaInitialize(API_VERSION) != SUCCESS:
        return 1
    result, protocols, _ = enumerate_kind(lib.qsaEnumProtocols, ProtocolRecord)
    if result != SUCCESS:
        print("qsaEnumProtocols", result)
        return 1
    folder = ctypes.create_string_buffer(260)
    lib.qsaGetBasePath(folder, 260)
    port = ctypes.create_string_buffer(26)
    if lib.qsaGetPortNm(port, 26) != 1:
        print("qsaGetPortNm")
        return 1
    first, second = protocols
    if not first.NameValueDefs.startswith(b"LPDAN_queue_name;") or b"JDAN_personality;" not in second.NameValueDefs:
        print("unexpected definitions")
        return 1
    print("%d %s %d;%d %d;%s;%s" % (first.Id, first.Name.decode(), first.Port, second.Id, second.Port,
                                    folder.value.decode(), port.value.decode()))
    return 0


if __name__ == "__main__":
    LIBRARY = os.path.abspath(sys.argv[1])
    if sys.argv[2:] == ["--protocols-as-nobody"]:
        sys.exit(protocols_as_nobody())
    root = os.environ["PELLANOR_ROOT"]
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    os.chmod(root, 0o755)
    unittest.main(argv=sys.argv[:1], verbosity=2)
