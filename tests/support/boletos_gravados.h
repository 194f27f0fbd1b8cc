#pragma once

// The slip form as a manager's slip steps see it: each run recorded as "operation: notes", the
// notes being those of key list 9 when the run starts. Prints and duplicates are not offered.
#include "edoc_core/impressao_boleto.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QStringList>

class BoletosGravados final : public IImpressaoBoleto
{
public:
    explicit BoletosGravados(QStringList& chamadas) : m_chamadas(chamadas) {}
    void setEmpresa(double) override {}
    void SetEnviaBoletoApenasSeNaoExistir(int) override {}
    void setConsultaDuplicata(ConsultaDuplicata) override {}
    bool GerenciarGeracaoBoleto(TOperacaoBoleto operacao, bool, bool) override
    {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 9 ORDER BY NUMERO"));
        q.open();
        QStringList notas;
        for (q.first(); !q.eof(); q.next())
            notas << QString::number(q.fields(0).asInteger());
        m_chamadas << QStringLiteral("%1: %2").arg(int(operacao)).arg(notas.join(QLatin1Char(',')));
        return true;
    }
    bool ImprimeBoletoGerado(double, bool) override { return false; }
    bool abrirDuplicatas() override { return false; }
    report::Report& ppRpDuplicata() override { throw platform::Error(QStringLiteral("sem relatório")); }
    void fecharConsultas() override {}

private:
    QStringList& m_chamadas;
};
