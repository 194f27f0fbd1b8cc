/*
 * Polls a server's recorded requests on a timer and prints the new ones to standard error.
 */
#include "standin/services/checkout/diario.h"

#include "standin/services/http/servidor_http.h"

#include <QTextStream>
#include <QTimer>
#include <memory>

namespace standin {

void escreverRequisicoesNoDiario(QObject* dono, ServidorHttpGravado& servidor, const QString& nome)
{
    // The timer belongs to dono and stops with it; servidor is held by reference and must outlive
    // the timer.
    auto* relogio = new QTimer(dono);
    auto escritas = std::make_shared<qsizetype>(0);
    QObject::connect(relogio, &QTimer::timeout, relogio, [&servidor, nome, escritas] {
        const QList<RequisicaoGravada> requisicoes = servidor.requisicoes();
        QTextStream saida(stderr);
        // Starting at the count already written prints each request once, provided the list only
        // grows.
        for (qsizetype i = *escritas; i < requisicoes.size(); ++i) {
            const RequisicaoGravada& r = requisicoes.at(i);
            saida << nome << QStringLiteral(": ") << QString::fromLatin1(r.metodo) << QLatin1Char(' ')
                  << QString::fromLatin1(r.alvo) << QStringLiteral(" -> ")
                  << (r.derrubada && r.status == 0 ? QStringLiteral("derrubada") : QString::number(r.status)) << '\n';
        }
        saida.flush();
        *escritas = requisicoes.size();
    });
    relogio->start(200);
}

} // namespace standin
