#pragma once
// The six forms of the kiosk, created in their start-up order.

// Creates Form3 (the main form, which starts the AutoRun programs), Form1, Form2, Form4,
// Form5 and Form6, in this order, so that the first failing picture is the one reported.
void CreateForms();
