"""``python3 -m chatmind``: talk with the bundled mind, or with one of yours
(``python3 -m chatmind chat --mind bot.mind [--save] [--explain]``)."""

import sys

from ._chat import main

sys.exit(main())
