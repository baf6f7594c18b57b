// Our own writer of game data files.
