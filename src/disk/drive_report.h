#pragma once

#include <QLocale>
#include <QString>

class DriveSource;

// The four value fields of the disk frame. A report writes only some of them; the others keep
// the text they had, so the caller passes in what the fields show now.
struct DiskFields {
    QString lblDrive;
    QString lblSN;
    QString lblFree;
    QString lblTot;
    bool operator==(const DiskFields &) const = default;
};

// Runs one drive report for `letter` (one upper-case letter) and updates `fields` as the report
// writes them. Returns the text for the disk fields' tooltip: the mount point and device behind
// the letter, or the empty text when the letter names no drive.
QString ReportDrive(DriveSource &source, const QString &letter, DiskFields &fields,
                    const QLocale &locale);
