#pragma once

#include <QDateTime>
#include <QString>

// Whether a technical note of the tax authority is in force for a document: the database function
// merva_pdv.datavigencianotatecnica gives the date from which a note (code such as "2021.001" and
// version) applies to a company, document model and environment ("P" production, "H"
// homologation); the builders switch fields on and off with it.

// The environment letter of the manager's environment label ("Produção", "Homologação"): its first
// letter in upper case, "P" when the label is empty.
QString letraAmbiente(const QString& rotuloAmbiente);

// The function's answer on the database component `conexao`; an invalid date-time when it has
// none (a note never in force).
QDateTime consultarDataVigenciaNotaTecnica(const QString& codigo, const QString& modelo, const QString& ambiente,
                                           double versao, double empresa,
                                           const QString& conexao = QStringLiteral("Data_Base"));
// The same through the point-of-sale connection, named by the caller.
QDateTime buscarDataVigenciaNotaTecnicaPDV(const QString& codigo, const QString& modelo, const QString& ambiente,
                                           double versao, double empresa, const QString& conexaoPontoVenda);

// The date for a manifest: its company and model ("58" when none); 01/01/2021 when the manifest
// does not exist.
QDateTime buscarDataVigenciaNotaTecnica(const QString& codigo, double versao, double id_mdfe,
                                        const QString& ambiente);
// True when that date is after 01/01/2021 and not after the database server's date and time.
bool verificarVigenciaNotaTecnica(const QString& codigo, double versao, double id_mdfe, const QString& ambiente);
// "2021.001" version 1.01.
bool verificarVigenciaNT2021001(double id_mdfe, const QString& ambiente);
// The rule itself, for a validity date and the server's date and time.
bool notaTecnicaEmVigor(const QDateTime& vigencia, const QDateTime& agoraServidor);
