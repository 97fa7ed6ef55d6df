"""What replicas of `chatmind serve` need in front of them in tests: an
nginx of the test's own, run as the test's user on a free loopback port with
every file it writes in a scratch directory, and stopped by its process id.
Their Redis is redis_support's."""

import grp
import json
import os
import pwd
import signal
import socket
import subprocess
import time
from pathlib import Path

from redis_support import free_port

# Debian's package puts it here; other systems can say where theirs is.
NGINX = os.environ.get("NGINX", "/usr/sbin/nginx")
PATIENCE = 30
# A port found free can be taken before the program binds it: so many tries.
STARTS = 3


def wait_for(condition, what, process):
    """Waits until `condition()`; fails when `process` exits first or
    PATIENCE runs out."""
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if process.poll() is not None:
            raise AssertionError(f"{what}: exited with status {process.returncode}")
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not ready within {PATIENCE} s")
        time.sleep(0.05)


def stop_process(process, stop_signal=signal.SIGTERM):
    """Sends `stop_signal` to `process` and waits for it; kills it if it
    does not stop in time. Returns its exit status."""
    if process.poll() is None:
        process.send_signal(stop_signal)
        try:
            process.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return process.returncode


class Nginx:
    """nginx in `directory` as the load balancer in front of replicas at
    `upstreams` ("HOST:PORT"), configured as docs/replicas.md says: a
    request that a replica refuses, or answers with 502 or 503, goes to the
    next one (a POST only when it was not sent yet: nginx never sends one
    twice), over connections kept alive. A replica that failed is tried
    again after a second. Every request is logged with the replicas that
    answered it (`requests`)."""

    def __init__(self, directory, upstreams):
        self.directory = Path(directory)
        self.upstreams = upstreams
        self.port = None
        self.process = None

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}/"

    def _config(self):
        d = self.directory
        # A master run by root names its workers' user, or it looks for
        # nobody's group, which Debian does not have.
        user = ""
        if os.geteuid() == 0:
            user = f"user {pwd.getpwuid(os.getuid()).pw_name} {grp.getgrgid(os.getgid()).gr_name};"
        servers = "".join(f"    server {upstream} max_fails=1 fail_timeout=1s;\n"
                          for upstream in self.upstreams)
        return f"""{user}
daemon off;
worker_processes 1;
pid {d}/nginx.pid;
error_log {d}/error.log notice;
events {{
  worker_connections 256;
}}
http {{
  log_format replicas escape=json '{{"request": "$request", "status": "$status", '
                                  '"upstreams": "$upstream_addr", '
                                  '"upstream_statuses": "$upstream_status"}}';
  access_log {d}/access.log replicas;
  client_body_temp_path {d}/body;
  proxy_temp_path {d}/proxy;
  fastcgi_temp_path {d}/fastcgi;
  uwsgi_temp_path {d}/uwsgi;
  scgi_temp_path {d}/scgi;
  upstream chatmind {{
{servers}    keepalive 16;
  }}
  server {{
    listen 127.0.0.1:{self.port};
    location / {{
      proxy_pass http://chatmind;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_next_upstream error timeout http_502 http_503;
    }}
  }}
}}
"""

    def start(self):
        for _ in range(STARTS):
            self.port = free_port()
            config = self.directory / "nginx.conf"
            config.write_text(self._config())
            self.process = subprocess.Popen(
                [NGINX, "-p", f"{self.directory}/", "-c", str(config), "-e",
                 str(self.directory / "error.log")],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(self._listening, "nginx", self.process)
                return self
            except AssertionError:
                stop_process(self.process)
        raise AssertionError(f"nginx did not start: {self.log()}")

    def _listening(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def stop(self):
        """Stops it at once; returns its exit status."""
        return stop_process(self.process)

    def requests(self):
        """What it was asked so far, oldest first: {"request": "POST /path
        HTTP/1.1", "status": "200", "upstreams": "HOST:PORT, HOST:PORT",
        "upstream_statuses": "502, 200"}, the replicas in the order it
        tried them."""
        path = self.directory / "access.log"
        if not path.exists():
            return []
        return [json.loads(line) for line in path.read_text().splitlines() if line]

    def log(self):
        path = self.directory / "error.log"
        return path.read_text(errors="replace") if path.exists() else ""
