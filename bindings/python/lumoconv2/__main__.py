"""python3 -m lumoconv2: the module's version and the looks it offers."""

import argparse

import lumoconv2


def main():
    parser = argparse.ArgumentParser(
        prog="python3 -m lumoconv2",
        description="LumoConv2 %s for numpy: Effect, Overlay, Denoiser, convert, resize." % lumoconv2.__version__,
        epilog="looks (name, masks, summary):\n" + "\n".join(
            "  %-20s %d  %s" % (name, masks, summary) for name, _, masks, summary in lumoconv2.looks()),
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    parser.add_argument("--version", action="version", version=lumoconv2.__version__)
    parser.parse_args()
    parser.print_help()


if __name__ == "__main__":
    main()
