#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The times a manifest and its events carry: the real instant, written in the time zone of the
// emitter's state with its offset ("2026-12-17T09:12:00-04:00"), whatever zone the machine's clock
// runs in. The database's DATE values (SYSDATE, DATA_EMISSAO) hold the server's wall clock, which
// runs in the zone of the machine the module runs on (the module refuses to start when the two
// clocks differ by more than three hours).

// The instant of a wall-clock reading of the database server.
QDateTime instanteDoServidor(const QDateTime& relogioServidor);

// The offset in seconds of a zone written "-03:00"; nothing for any other text.
std::optional<int> segundosDoFuso(const QString& fuso);

// The offset of a state's time zone: its FUSO_HORARIO (MERVA_MAT.ESTADO) when readable, else the
// legal time of the state (AC -05:00; AM, MS, MT, RO, RR -04:00; the others -03:00).
int fusoDoEstado(const QString& fusoHorario, const QString& uf);

// "yyyy-MM-ddTHH:mm:ss" followed by the offset ("-03:00").
QString dataHoraNoFuso(const QDateTime& instante, int fusoSegundos);
// The offset as the layouts write it: "-03:00".
QString textoFuso(int fusoSegundos);
