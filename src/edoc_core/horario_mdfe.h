#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class DataSet;
}

// The times every fiscal document of the kit carries (manifests, notes, CT-e, their events and
// disablings): the real instant, written in the time zone of the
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

// The one writer of those times: the instant of a reading of the database server's clock, in the
// zone of the emitter's state (its FUSO_HORARIO when readable, else its legal time), with the
// offset. Without a reading, the server's clock now.
QString dataHoraDoEstado(const QDateTime& relogioServidor, const QString& fusoHorario, const QString& uf);
QString dataHoraDoEstado(const QString& fusoHorario, const QString& uf);

// How the screens and the reports write those times: "dd/MM/yyyy HH:mm:ss" in the zone of the
// emitter's state, so that the issue, the authorisation and the cancellation of one document read
// on one clock. The database's DATE values and the fiscal-document server's times are readings of
// a wall clock in the machine's zone; the authority's come already in the state's.
QString horarioNoEstado(const QDateTime& relogioServidor, const QString& fusoHorario, const QString& uf);
// The same reading as a wall-clock time without a zone, for what formats a DATE as the field does.
QDateTime relogioDoEstado(const QDateTime& relogioServidor, const QString& fusoHorario, const QString& uf);
// The other way round: the reading of the database server's clock that a reading on the state's
// clock stands for, so that a time typed as the screens show it is stored as the database keeps it.
QDateTime relogioDoServidor(const QDateTime& relogioEstado, const QString& fusoHorario, const QString& uf);
// The same for a time the fiscal-document server wrote as "dd/MM/yyyy HH:mm:ss"; a text that is
// no such time is kept as it came.
QString horarioNoEstado(const QString& relogioServidor, const QString& fusoHorario, const QString& uf);

// What a list shows for a DATE column of one of its visible rows: the reading on the clock of the
// row's emitter state (its FUSO_HORARIO_EMITENTE and EMITENTE_UF), formatted as the column's field
// formats; `texto` for an empty value or a list without those columns.
QString horarioDaLinhaNoEstado(const db::DataSet& lista, int linha, const QString& campo, const QString& texto);

// The columns a list's query adds so that horarioDaLinhaNoEstado reads its rows: the emitter's
// state (`uf`, an SQL expression over the query's tables) as EMITENTE_UF and its zone as
// FUSO_HORARIO_EMITENTE.
QString colunasDoEstadoEmitente(const QString& uf);
// The same for documents the company issues itself (notes in and out, service notes): the state
// of the company `codigoEmpresa` (an SQL expression) names.
QString colunasDoEstadoDaEmpresa(const QString& codigoEmpresa);

// The text of each cell of a list's grid (visible row, grid column, the field's own text): the DATE
// fields that `colunas` names (grid column -> field) on the clock of the row's emitter state, the
// other cells as they are. `lista` gives the grid's data set at the time the cell is drawn.
using TextoDaCelula = std::function<QString(int linha, int coluna, const QString& texto)>;
TextoDaCelula horariosDaListaNoEstado(std::function<const db::DataSet*()> lista, QHash<int, QString> colunas);
