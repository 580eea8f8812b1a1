// The windows as a screen reader meets them: through the tree of accessible
// objects walked down from the window, never through the widgets. What a
// window shows is what is read out: status texts and live values, each value
// with the name of its row; every field has a name, no two buttons sound the
// same, and a text that an assistive tool puts into a field is the one used.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <functional>
#include <set>

#include "QtMainWindowFixture.h"
#include "QtTestSupport.h"
#include "comm/DriverLayer.h"
#include "ui/qt/ConfigBackupDialog.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/QtPlatform.h"

namespace {

using zktest::Click;
using zktest::QtChild;
using zktest::WaitUntil;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Every object under `root` that is not hidden, depth first.
std::vector<QAccessibleInterface*> Tree(QAccessibleInterface* root) {
    std::vector<QAccessibleInterface*> all;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child == nullptr || child->state().invisible) continue;
        all.push_back(child);
        const auto below = Tree(child);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}

std::vector<QAccessibleInterface*> Tree(QWidget& window) {
    return Tree(QAccessible::queryAccessibleInterface(&window));
}

bool IsField(QAccessibleInterface* object) {
    switch (object->role()) {
        case QAccessible::EditableText:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PushButton:
        case QAccessible::ProgressBar:
        case QAccessible::Table:
            return true;
        default:
            return false;
    }
}

// What names the object: the objects labelling it, else (but for a list,
// whose name is its chosen item) its own name.
QString NameOf(QAccessibleInterface* object) {
    QStringList labels;
    for (const auto& [label, relation] : object->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    if (!labels.isEmpty()) return labels.join(' ');
    if (object->role() == QAccessible::ComboBox) return {};
    return object->text(QAccessible::Name);
}

// What is read out as the object's content: a field's value, any other
// object's name.
QString ContentOf(QAccessibleInterface* object) {
    switch (object->role()) {
        case QAccessible::EditableText:
        case QAccessible::ComboBox:
            return object->text(QAccessible::Value);
        default:
            return object->text(QAccessible::Name);
    }
}

// The object of the row `row`: labelled by it, described as it, or a field
// named so.
QAccessibleInterface* RowObject(QWidget& window, const QString& row) {
    for (QAccessibleInterface* object : Tree(window)) {
        bool labelled = false;
        for (const auto& [label, relation] : object->relations(QAccessible::Label))
            labelled = labelled || label->text(QAccessible::Name) == row;
        if (labelled || object->text(QAccessible::Description) == row ||
            (IsField(object) && NameOf(object) == row))
            return object;
    }
    ADD_FAILURE() << "nothing is read out as " << row.toStdString();
    return nullptr;
}

QString HeardInRow(QWidget& window, const QString& row) {
    QAccessibleInterface* object = RowObject(window, row);
    return object == nullptr ? QString() : ContentOf(object);
}

// The texts of the status bar's panels.
QStringList StatusHeard(QWidget& window) {
    QStringList texts;
    for (QAccessibleInterface* bar : Tree(window)) {
        if (bar->role() != QAccessible::StatusBar) continue;
        for (QAccessibleInterface* panel : Tree(bar)) texts << ContentOf(panel);
    }
    return texts;
}

// Whatever a window shows is read out: each text on the window as itself,
// each field under a name; each button can be told from the others by its
// name and description.
void ExpectHeardAsShown(QWidget& window) {
    std::set<std::pair<QString, QString>> buttons;
    for (QAccessibleInterface* object : Tree(window)) {
        if (const auto* label = qobject_cast<QLabel*>(object->object())) {
            EXPECT_EQ(ContentOf(object), label->text()) << label->objectName().toStdString();
        }
        if (IsField(object)) {
            EXPECT_FALSE(NameOf(object).trimmed().isEmpty())
                << object->object()->objectName().toStdString();
        }
        if (object->role() == QAccessible::PushButton) {
            const std::pair heard{NameOf(object), object->text(QAccessible::Description)};
            EXPECT_TRUE(buttons.insert(heard).second)
                << "two buttons read out as " << heard.first.toStdString() << ", "
                << heard.second.toStdString();
        }
    }
}

// Puts a text into the field named `field` as an assistive tool does.
void PutText(QWidget& window, const QString& field, const QString& text) {
    QAccessibleInterface* object = RowObject(window, field);
    ASSERT_NE(object, nullptr);
    object->setText(QAccessible::Value, text);
}

// Types a text into the field named `field` in place of its text.
void TypeText(QWidget& window, const QString& field, const QString& text) {
    QAccessibleInterface* object = RowObject(window, field);
    ASSERT_NE(object, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(object->object());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

class QtScreenReader : public zktest::QtMainWindowFixture {
protected:
    void Connect() {
        zktest::WithMenuDialog<QDialog>(*window, "Pipojen1",
                                        [](QDialog& dialog) { Click(dialog, "Button1"); });
        ASSERT_TRUE(zk::ConnectionUsable(*window->Logic().Data()));
    }
    // Opens the menu item's window, lets `user` work with it and checks that
    // it is heard as shown.
    void InWindow(const char* item, const std::function<void(QDialog&)>& user) {
        SCOPED_TRACE(item);
        zktest::WithMenuDialog<QDialog>(*window, item, [&](QDialog& dialog) {
            user(dialog);
            ExpectHeardAsShown(dialog);
        });
    }
    // Waits until the status bar reads `text` out.
    static void ExpectStatusHeard(QDialog& dialog, const QString& text) {
        EXPECT_TRUE(WaitUntil([&] { return StatusHeard(dialog) == QStringList{text}; }))
            << StatusHeard(dialog).join('|').toStdString();
    }
    QString Success() const {
        return QString::fromStdString(" " + zk::DriverErrorString(zk::ikCom, 0));
    }
};

TEST_F(QtScreenReader, WithoutAConnectionEachWindowSaysSo) {
    const QString none = U(" Připojení k modulu není inicializováno.");
    struct Case {
        const char* Item;
        const char* Button;  // pressed first; none for a window that polls
    };
    const Case cases[] = {
        {"AdresaRychlost1", "Button2"},  // "Přečíst"
        {"NastavAIN1", "Button2"},      {"NastavDIO1", "Button2"},
        {"Kalibracevstup1", nullptr},   {"OkamAIN2", nullptr},
        {"OkamCNT", nullptr},           {"OkamDIN2", nullptr},
        {"OkamDOUT1", "Button1"},  // "Zapsat"
        {"Statusregistr1", nullptr},    {"ProtokolKalibrace1", nullptr},
    };
    for (const Case& c : cases) {
        InWindow(c.Item, [&](QDialog& dialog) {
            if (c.Button != nullptr) Click(dialog, c.Button);
            ExpectStatusHeard(dialog, none);
        });
    }
}

TEST_F(QtScreenReader, StatusTextsAndValuesAreReadOutWithTheirNames) {
    InWindow("Pipojen1", [&](QDialog& dialog) {
        EXPECT_EQ(HeardInRow(dialog, U("Komunikační rozhraní")),
                  U("Standardní COMx   (protokol Trelbus-2)"));
        EXPECT_EQ(HeardInRow(dialog, U("Číslo portu COMx")), "1");
        EXPECT_EQ(HeardInRow(dialog, U("Adresa připojeného modulu")), "1");
        EXPECT_EQ(HeardInRow(dialog, U("Komunikační rychlost")), "9600 Bd");
        Click(dialog, "Button1");
        EXPECT_TRUE(
            HeardInRow(dialog, U("Status připojení"))
                .startsWith(U("Připojení úspěšně inicializováno. Připojen modul   ZK-4411")))
            << HeardInRow(dialog, U("Status připojení")).toStdString();
    });
    ASSERT_TRUE(zk::ConnectionUsable(*window->Logic().Data()));
    const QStringList panels = StatusHeard(*window);
    ASSERT_EQ(panels.size(), 4);
    EXPECT_TRUE(panels[0].startsWith(" Modul  ZK-4411")) << panels[0].toStdString();
    EXPECT_EQ(panels.mid(1), (QStringList{" Adresa  1", " Rychlost  9600Bd", ""}));

    for (const char* item : {"AdresaRychlost1", "NastavAIN1", "NastavDIO1"}) {
        InWindow(item, [&](QDialog& dialog) {
            Click(dialog, "Button2");  // "Přečíst"
            ExpectStatusHeard(dialog, U(" Konfigurace přečtena."));
        });
    }
    InWindow("AdresaRychlost1", [&](QDialog& dialog) {
        EXPECT_EQ(HeardInRow(dialog, U("Adresa modulu  (0-255)")), "1");
        EXPECT_EQ(HeardInRow(dialog, U("Komunikační rychlost")), "9600 Bd");
    });
    InWindow("Kalibracevstup1", [&](QDialog& dialog) {
        EXPECT_EQ(HeardInRow(dialog, U("Kalibrovaný vstup")), "AIN0");
        EXPECT_TRUE(WaitUntil([&] {
            bool number = false;
            QLocale::system().toDouble(HeardInRow(dialog, U("Okamžitá hodnota")), &number);
            return number;
        })) << HeardInRow(dialog, U("Okamžitá hodnota")).toStdString();
        EXPECT_TRUE(HeardInRow(dialog, "Pokyn").startsWith(U("Vyber kalibrovaný vstup")));
    });
    InWindow("OkamAIN2", [&](QDialog& dialog) {
        ExpectStatusHeard(dialog, Success());
        // AIN0 a voltage input of the ZK-4411, AIN11 a current input.
        EXPECT_TRUE(HeardInRow(dialog, "AIN0").endsWith(" V"))
            << HeardInRow(dialog, "AIN0").toStdString();
        EXPECT_TRUE(HeardInRow(dialog, "AIN11").endsWith(" mA"))
            << HeardInRow(dialog, "AIN11").toStdString();
        EXPECT_TRUE(HeardInRow(dialog, U("Sdružená hodnota 2-0")).endsWith(" V"));
    });
    InWindow("OkamDOUT1", [&](QDialog& dialog) {
        Click(dialog, "CheckBox32");
        Click(dialog, "Button1");  // "Zapsat"
        ExpectStatusHeard(dialog, U(" Data zapsána"));
    });
    InWindow("OkamDIN2", [&](QDialog& dialog) {
        ExpectStatusHeard(dialog, Success());
        EXPECT_TRUE(WaitUntil([&] { return HeardInRow(dialog, "DIN31") == "1"; }));
        EXPECT_EQ(HeardInRow(dialog, "DIN0"), "0");
    });
    InWindow("Statusregistr1", [&](QDialog& dialog) {
        ExpectStatusHeard(dialog, Success());
        EXPECT_TRUE(WaitUntil([&] { return HeardInRow(dialog, "Bit 4 PWR") == "1"; }));
    });
    InWindow("OkamCNT", [&](QDialog& dialog) {
        ExpectStatusHeard(dialog, Success());
        EXPECT_EQ(HeardInRow(dialog, U("Přednastavení CNT1")), "0");
        TypeText(dialog, U("Přednastavení CNT1"), "$FF");
        for (QAccessibleInterface* button : Tree(dialog))
            if (button->text(QAccessible::Name) == "Nastavit" &&
                button->text(QAccessible::Description) == "CNT1")
                button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(WaitUntil([&] {
            return HeardInRow(dialog, U("Aktuální hodnota CNT1")) == "255";
        })) << HeardInRow(dialog, U("Aktuální hodnota CNT1")).toStdString();
        EXPECT_EQ(HeardInRow(dialog, U("Aktuální hodnota CNT0")), "0");
    });
    InWindow("VyhledaniModulu1", [&](QDialog& dialog) {
        EXPECT_EQ(HeardInRow(dialog, U("Prohledávané rozhraní")),
                  U("Standardní COMx (Trelbus-2), COM1"));
        // The figure itself is the search's own test's business.
        EXPECT_TRUE(
            HeardInRow(dialog, U("Doba vyhledávání")).startsWith(U("Vyhledání potrvá nejvýše ")))
            << HeardInRow(dialog, U("Doba vyhledávání")).toStdString();
        TypeText(dialog, "Do adresy", "2");
        Click(dialog, "Button1");  // "Hledat"
        ExpectStatusHeard(dialog, U(" Nalezeno modulů: 1."));
    });
    InWindow("ProtokolKalibrace1", [&](QDialog& dialog) {
        EXPECT_EQ(HeardInRow(dialog, U("Kalibrovaný vstup")), "AIN0");
        EXPECT_EQ(HeardInRow(dialog, U("Zkušební body [% rozsahu]")), "0; 25; 50; 75; 100");
        // The warning of a missing due date is read out as shown.
        EXPECT_EQ(HeardInRow(dialog, U("Upozornění")), U("Zadej platnost kalibrace etalonu."));
        PutText(dialog, U("Platnost kalibrace do"), "1.1.2020");
        EXPECT_EQ(HeardInRow(dialog, U("Upozornění")),
                  U("Pozor: platnost kalibrace etalonu skončila 1.1.2020!"));
        EXPECT_TRUE(WaitUntil([&] {
            bool number = false;
            QLocale::system().toDouble(HeardInRow(dialog, U("Okamžitá hodnota")), &number);
            return number;
        })) << HeardInRow(dialog, U("Okamžitá hodnota")).toStdString();
    });
    InWindow("ZalohaKonfigurace1", [&](QDialog& dialog) {
        EXPECT_TRUE(HeardInRow(dialog, U("Připojený modul")).startsWith("ZK-4411"))
            << HeardInRow(dialog, U("Připojený modul")).toStdString();
        auto& backup = static_cast<zk::ConfigBackupDialog&>(dialog);
        backup.ChooseFile = [&](zk::ConfigBackupDialog::FileQuestion) {
            return QString::fromStdString(settings.Path() + "/zaloha.json");
        };
        Click(dialog, "Button1");  // "Zálohovat…"
        ExpectStatusHeard(dialog, QString::fromStdString(" Záloha uložena do " + settings.Path() +
                                                         "/zaloha.json (1202 buněk)."));
    });
}

// Each interface shows its own rows; each row's field is named by its caption.
TEST_F(QtScreenReader, EveryFieldOfTheConnectionWindowHasItsCaption) {
    const QString kind = U("Komunikační rozhraní");
    const QString address = U("Adresa připojeného modulu");
    const QString speed = U("Komunikační rychlost");
    const std::vector<QStringList> fields = {
        {kind, U("Číslo portu COMx"), address, speed},
        {kind, U("Bázová adresa ZK-9040"), address, speed},
        {kind, address, speed},
        {kind, address, speed},
        {kind, "IP adresa", "UDP port", "UDP timeout", address, speed},
        {kind, U("Číslo portu COMx"), "Parita", address, speed},
        {kind, U("Řadič EUART"), address, speed},
    };
    InWindow("Pipojen1", [&](QDialog& dialog) {
        for (std::size_t position = 0; position < fields.size(); ++position) {
            auto* list = QtChild<QWidget>(&dialog, "ComboBox2");
            list->setFocus();
            QTest::keyClick(list, position == 0 ? Qt::Key_Home : Qt::Key_Down);
            QStringList heard;
            for (QAccessibleInterface* object : Tree(dialog))
                if (object->role() == QAccessible::EditableText ||
                    object->role() == QAccessible::ComboBox)
                    heard << NameOf(object);
            heard.sort();
            QStringList expected = fields[position];
            expected.sort();
            EXPECT_EQ(heard, expected) << "interface " << position;
            ExpectHeardAsShown(dialog);
        }
    });
}

// A text put into a field by an assistive tool (or an input method, or a
// program) rather than typed is the text the window works with.
TEST_F(QtScreenReader, TextsPutInByAnAssistiveToolAreUsed) {
    Connect();

    InWindow("AdresaRychlost1", [&](QDialog& dialog) {
        PutText(dialog, U("Adresa modulu  (0-255)"), "300");
        Click(dialog, "Button1");  // "Zapsat"
        ExpectStatusHeard(dialog, U(" Adresa modulu musí být v rozsahu 0-255."));
        EXPECT_EQ(HeardInRow(dialog, U("Adresa modulu  (0-255)")), "300");
    });

    InWindow("OkamCNT", [&](QDialog& dialog) {
        ExpectStatusHeard(dialog, Success());
        PutText(dialog, U("Přednastavení CNT0"), "1000");
        Click(dialog, "Button6");  // "Nastavit" of CNT0
        EXPECT_TRUE(WaitUntil([&] {
            return HeardInRow(dialog, U("Aktuální hodnota CNT0")) == "1000";
        })) << HeardInRow(dialog, U("Aktuální hodnota CNT0")).toStdString();
    });

    // A calibration of AIN0 with the applied voltage put in.
    ASSERT_TRUE(Sim().SetAnalogSignal(1, 0, {zksim::SignalShape::Constant, 0.0}));
    InWindow("Kalibracevstup1", [&](QDialog& dialog) {
        Click(dialog, "Button1");  // "Kalibrace"
        Click(dialog, "Button2");  // "Potvrzení": the zero point
        ASSERT_TRUE(Sim().SetAnalogSignal(1, 0, {zksim::SignalShape::Constant, 9.0}));
        PutText(dialog, U("Zadaná hodnota [V, mA]"),
                QString::fromStdString("9" + zk::SystemDecimalSeparator() + "0"));
        Click(dialog, "Button2");  // the span point
        EXPECT_TRUE(HeardInRow(dialog, "Pokyn").contains(U("Vstup zkalibrován.")))
            << HeardInRow(dialog, "Pokyn").toStdString();
    });

    InWindow("VyhledaniModulu1", [&](QDialog& dialog) {
        PutText(dialog, "Do adresy", "2");
        EXPECT_EQ(HeardInRow(dialog, U("Doba vyhledávání")), U("Vyhledání potrvá nejvýše 1 s."));
    });

    // The connection: the address in the record is not the module's; the
    // field gets the right one.
    window->Logic().Data()->ModuleAddress = 9;
    InWindow("Pipojen1", [&](QDialog& dialog) {
        PutText(dialog, U("Adresa připojeného modulu"), "1");
        Click(dialog, "Button1");
        EXPECT_TRUE(HeardInRow(dialog, U("Status připojení"))
                        .startsWith(U("Připojení úspěšně inicializováno.")))
            << HeardInRow(dialog, U("Status připojení")).toStdString();
    });
}

}  // namespace
