#pragma once

#include "integrations/cores_monitoramento.h"
#include "monitoramento_fixture.h"

#include <QList>
#include <QStringList>
#include <functional>

// Company 4 and its romaneio 604 ready for Ravex: the register's resources at the stand-in, the
// notes' weights and items (the first note covered by CT-e 555), the customers' types, truck 704
// of owner 1 with its fleet type (27,5 m3), truck 710 ("ABC-1234"), and free orders 9001
// (customer 531, products "100" and "200"), 9002 (customer 533, delivered at place 1), 9003
// (cancelled) and 9004 (company 1). The stand-in knows the states PR (41) and SP (35) and the
// cities Paranaguá (4118204) and Santos (3548500).
class RavexFixture : public MonitoramentoFixture
{
protected:
    RavexFixture();

    std::unique_ptr<integracoes::MonitoramentoViagens> abrirRavex() { return abrir(4, 604); }
    // The requests after the logins, as "<method> <path>" (path decoded, query kept aside).
    QStringList chamadas();
    QList<standin::RequisicaoGravada> requisicoesDe(const QString& final)
    {
        return m_ravex.http().requisicoes(final);
    }
    // The integration log's rows of pending calls, "<identifier>|<situation>".
    QStringList pendencias();
    // The register's resource of that name answers with this script.
    void roteirizar(const QByteArray& metodo, const QString& caminho, const standin::RespostaHttp& resposta);
    // Runs a case against a stand-in of its own (ids from 5001 again, the states and cities
    // known), inside a transaction rolled back at its end.
    void comRavexNovo(const std::function<void(standin::RavexStandin&)>& caso);
};
