// FIXME: the toolkit layer comes with the screens.
