#include "ui/browser_windows.h"

#include "format/on_threads.h"
#include "format/phone_digits.h"
#include "ui/TFindForm.h"
#include "ui/TForm1.h"

#include <span>

TBrowserWindows::~TBrowserWindows() {
    delete FindForm;
    FindForm = nullptr;
    delete Form1;
    Form1 = nullptr;
}

void TBrowserWindows::Create(const std::filesystem::path& folder) {
    Form1 = new TForm1(folder);
    // The dialog's phone field is as wide as the longest phone, which takes a pass over every
    // record: the pass runs beside the making of the dialog, which needs it only at the end, and a
    // large city's in parts, as one core reads memory slower than a few. It reads the loaded records
    // alone, which nothing changes meanwhile.
    const std::span<const TAddressRecord> records = Form1->Store().Records();
    int digits = kShortPhoneDigits;
    TBeside longest([records, &digits] { digits = LongestPhoneDigitsInParts(records); });
    FindForm = new TFindForm(Form1->Store().Streets());
    longest.Wait();
    FindForm->SetPhoneDigits(digits);
    Form1->SetSearchDialog(*FindForm);
}
