// The interface: the start of the Page, in order, and files dropped anywhere in the window.
// Uses: Shell
