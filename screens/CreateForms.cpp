#include "screens/CreateForms.h"

#include "screens/Client.h"
#include "screens/Edit.h"
#include "screens/End.h"
#include "screens/Main.h"
#include "screens/Start.h"
#include "screens/Zakaz.h"

void CreateForms()
{
    Form3 = new TForm3();
    Form1 = new TForm1();
    Form2 = new TForm2();
    Form4 = new TForm4();
    Form5 = new TForm5();
    Form6 = new TForm6();
}
