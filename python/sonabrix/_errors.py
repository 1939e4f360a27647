"""The exceptions of the package."""


class Error(Exception):
    """A failure the library reports, with its error number and description."""

    def __init__(self, number, description):
        super().__init__(number, description)
        self.number = number
        self.description = description

    def __str__(self):
        return f"error {self.number}: {self.description}"


class Cancelled(Exception):
    """A conversion was cancelled: a new destination holds the shorter, complete file; one
    that existed keeps what it held."""
