#include "ui/browser_windows.h"

#include "format/phone_digits.h"
#include "ui/TFindForm.h"
#include "ui/TForm1.h"

TBrowserWindows::~TBrowserWindows() {
    delete FindForm;
    FindForm = nullptr;
    delete Form1;
    Form1 = nullptr;
}

void TBrowserWindows::Create(const std::filesystem::path& folder) {
    Form1 = new TForm1(folder);
    FindForm = new TFindForm(Form1->Store().Streets(), LongestPhoneDigits(Form1->Store().Records()));
    Form1->SetSearchDialog(*FindForm);
}
