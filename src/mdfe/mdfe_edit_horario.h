#pragma once

#include "platform/ui/db_controls.h"

namespace mdfe {

// The edit of a manifest's DATE time (issue, exit): shows it on the clock of the emitter's state,
// as the DAMDFE and the authorisation read, and stores what is typed as the database keeps its
// dates, on the machine's clock. A value shown and not typed over is stored as it was read.
class EditHorarioNoEstado : public ui::DBEdit
{
    Q_OBJECT
public:
    // Shows `campo` of `fonte`'s row, again whenever the row's emitter changes state.
    EditHorarioNoEstado(ui::DataSource* fonte, const QString& campo, QWidget* parent);

    // The day picked is a day on the state's clock, its time kept as it shows.
    void showCalendar() override;

protected:
    void refresh() override;
    void write() override;

private:
    // The emitter's state and zone of the row the edit shows.
    QString uf() const;
    QString fuso() const;
};

} // namespace mdfe
